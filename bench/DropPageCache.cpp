// drop-page-cache: asks the kernel to forget the cached pages of each file
// named on standard input (NUL-separated, as find -print0 writes them), so
// that the next read comes from the disk. Needs no privilege, unlike
// /proc/sys/vm/drop_caches, and touches no other file. The names and
// attributes of the files (dentries and inodes) stay cached.
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

int main()
{
    std::string path;
    int failed = 0;
    for (int c = std::getchar();; c = std::getchar()) {
        if (c != EOF && c != '\0') {
            path.push_back(static_cast<char>(c));
            continue;
        }
        if (!path.empty()) {
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0)
                ++failed;
            if (fd >= 0)
                close(fd);
            path.clear();
        }
        if (c == EOF)
            break;
    }
    if (failed != 0)
        std::fprintf(stderr, "drop-page-cache: %d file(s) kept their pages\n", failed);
    return failed == 0 ? 0 : 1;
}
