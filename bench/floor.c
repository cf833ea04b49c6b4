/* floor FILE...: the least a header check of each file must do — stat it,
 * open it, read its first 4 KiB, close it — and nothing else. Linked
 * statically by bench/startup.sh, it is the floor the report's times are
 * measured against: a process start and four system calls per file. */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    static char buffer[4096];
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            ++failures;
            continue;
        }
        const int fd = open(argv[i], O_RDONLY);
        if (fd < 0) {
            ++failures;
            continue;
        }
        if (read(fd, buffer, sizeof buffer) < 0)
            ++failures;
        close(fd);
    }
    return failures != 0;
}
