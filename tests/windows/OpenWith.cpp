// open-with.exe CLASS-KEY PATH: starts the program of a registered "Open
// with" entry on PATH as Explorer does: the command under
// HKCU\CLASS-KEY\shell\open\command, with %1 replaced by the path and nothing
// else changed, handed whole to CreateProcessW. Prints that command line,
// waits for the program and ends with its exit status. The Windows check
// runs it on what the installer registered.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring ReadOpenCommand(const std::wstring& classKey)
{
    const std::wstring key = classKey + L"\\shell\\open\\command";
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return std::wstring();
    std::wstring command(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, command.data(), &bytes) !=
        ERROR_SUCCESS)
        return std::wstring();
    command.resize(wcslen(command.c_str()));
    return command;
}

std::wstring FillInPath(std::wstring command, const std::wstring& path)
{
    const std::size_t at = command.find(L"%1");
    if (at != std::wstring::npos)
        command.replace(at, 2, path);
    return command;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fputs("usage: open-with CLASS-KEY PATH\n", stderr);
        return 2;
    }
    const std::wstring registered = ReadOpenCommand(argv[1]);
    if (registered.empty()) {
        std::fputs("open-with: no open command is registered\n", stderr);
        return 1;
    }
    std::wstring commandLine = FillInPath(registered, argv[2]);
    std::printf("%ls\n", commandLine.c_str());
    std::fflush(stdout);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "open-with: CreateProcessW failed (%lu)\n", GetLastError());
        return 1;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
