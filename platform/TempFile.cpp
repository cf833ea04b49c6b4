#include "TempFile.h"

#ifdef _WIN32
#include "WideText.h"

#include <string>
#endif

namespace kelvorin {

#ifdef _WIN32
// The C library's tmpfile() makes its file in the root of the current drive,
// where a user may not write; the user's own temporary folder is the place.
std::FILE* OpenTemporaryFile()
{
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"kvr", 0, name) == 0)
        return nullptr;
    // "T": kept in memory while it fits; "D": deleted when closed.
    std::FILE* file = _wfopen(name, L"w+bTD");
    if (file == nullptr)
        DeleteFileW(name);
    return file;
}
#else
std::FILE* OpenTemporaryFile() { return std::tmpfile(); }
#endif

}  // namespace kelvorin
