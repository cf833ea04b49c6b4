// Form1 on the real Win32 backend: a file dropped on the window replaces the
// report, the list gives its text out to LB_GETTEXT and to the clipboard, and
// its context menu offers a repaired copy of a damaged file.
#include "MemoryFileSystem.h"
#include "RecordingList.h"
#include "RecordingSoundService.h"
#include "WaveBuilder.h"
#include "app/window/CheckWaveHeader.h"
#include "app/window/Form1.h"
#include "platform/WideText.h"
#include "toolkit/win32/Win32Toolkit.h"

#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

constexpr char kDropped[] = "C:\\音声\\録音 テスト.wav";

// What the shell hands a window when files are dropped on it.
HDROP MakeDrop(const std::vector<std::string>& paths)
{
    std::wstring names;
    for (const std::string& path : paths)
        names += win32::ToWide(path).value() + L'\0';
    names += L'\0';
    const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return "(clipboard not opened)";
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = win32::ToUtf8(wide);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// A top-level window of this process: the tests run as several processes at
// once, each with a form (and maybe a menu) of its own on the same desktop.
HWND FindOwnWindow(const wchar_t* windowClass)
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, windowClass, nullptr)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
            return window;
    }
    return nullptr;
}

class Form1Win32Test : public testing::Test {
protected:
    void SetUp() override
    {
        files_.AddFile(kDropped,
                       WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Data(WaveBuilder::Bytes(64, 1)).Build());
        form_ = std::make_unique<Form1>(toolkit_, files_, sound_, "missing.wav");
        form_->Show();
        window_ = FindOwnWindow(L"KelvorinForm");
        ASSERT_NE(window_, nullptr);
        list_ = FindWindowExW(window_, nullptr, L"LISTBOX", nullptr);
        ASSERT_NE(list_, nullptr);
    }

    // The lines as another program reads them.
    std::vector<std::string> ListText() const
    {
        std::vector<std::string> lines;
        const LRESULT count = SendMessageW(list_, LB_GETCOUNT, 0, 0);
        for (LRESULT row = 0; row < count; ++row) {
            const LRESULT length = SendMessageW(list_, LB_GETTEXTLEN, row, 0);
            std::wstring line(static_cast<std::size_t>(length) + 1, L'\0');
            SendMessageW(list_, LB_GETTEXT, row, reinterpret_cast<LPARAM>(line.data()));
            line.resize(static_cast<std::size_t>(length));
            lines.push_back(win32::ToUtf8(line));
        }
        return lines;
    }

    std::vector<std::string> ExpectedReport(const std::string& path)
    {
        RecordingList list;
        WaveState state;
        CheckWaveHeader(path, state, list, files_);
        return list.lines;
    }

    void DropFirstOfTwo()
    {
        SendMessageW(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({kDropped, "C:\\other.wav"})), 0);
    }

    Win32Toolkit toolkit_;
    MemoryFileSystem files_;
    RecordingSoundService sound_;
    std::unique_ptr<Form1> form_;
    HWND window_ = nullptr;
    HWND list_ = nullptr;
};

TEST_F(Form1Win32Test, DroppedFileReplacesTheReport)
{
    ASSERT_EQ(ListText(), ExpectedReport("missing.wav"));

    DropFirstOfTwo();

    EXPECT_EQ(ListText(), ExpectedReport(kDropped));
    EXPECT_TRUE(form_->State().HeaderOK);
    EXPECT_EQ(sound_.stops, 1);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // Enter
    EXPECT_EQ(sound_.played, std::vector<std::string>{kDropped});
}

std::string Join(const std::vector<std::string>& lines, const std::vector<int>& rows)
{
    std::string joined;
    for (std::size_t i = 0; i < rows.size(); ++i)
        joined += (i > 0 ? "\r\n" : "") + lines[static_cast<std::size_t>(rows[i])];
    return joined;
}

TEST_F(Form1Win32Test, CopiesTheSelectedLinesOrElseAll)
{
    DropFirstOfTwo();
    const std::vector<std::string> report = ListText();
    ASSERT_GT(report.size(), 8u);
    std::vector<int> all(report.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);

    SendMessageW(list_, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), Join(report, all)) << "nothing selected";

    SendMessageW(list_, LB_SELITEMRANGE, TRUE, MAKELPARAM(2, 4));
    SendMessageW(list_, LB_SETSEL, TRUE, 7);
    SendMessageW(list_, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), Join(report, {2, 3, 4, 7}));
}

// The items of the context menu open at the moment: read from a timer that
// fires inside the menu's own loop, which is then ended.
std::vector<std::string>* openMenuItems = nullptr;

void CALLBACK ReadOpenMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    const HWND popup = FindOwnWindow(L"#32768");
    const auto menu = popup != nullptr ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) : nullptr;
    for (int i = 0; menu != nullptr && i < GetMenuItemCount(menu); ++i) {
        wchar_t caption[128] = {};
        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE | MIIM_STRING;
        item.dwTypeData = caption;
        item.cch = 127;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item);
        openMenuItems->push_back((item.fType & MFT_SEPARATOR) != 0 ? "-" : win32::ToUtf8(caption));
    }
    EndMenu();
}

struct MenuRow {
    const char* name;
    const char* path;
    std::vector<std::string> menu;
};

void PrintTo(const MenuRow& row, std::ostream* os) { *os << row.name; }

constexpr char kCut[] = "C:\\音声\\切れた録音.wav";

class Form1Win32MenuTest : public Form1Win32Test, public testing::WithParamInterface<MenuRow> {
protected:
    // Asked for by the menu key: below the focused line.
    std::vector<std::string> OpenContextMenu()
    {
        std::vector<std::string> items;
        openMenuItems = &items;
        SetTimer(nullptr, 0, 200, ReadOpenMenu);
        SendMessageW(list_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list_), MAKELPARAM(-1, -1));
        openMenuItems = nullptr;
        return items;
    }
};

TEST_P(Form1Win32MenuTest, OffersTheRepairedCopyOnlyForADamagedFile)
{
    files_.AddFile(
        kCut,
        WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Chunk("data", 4000, WaveBuilder::Bytes(64, 1)).Build());
    SendMessageW(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({GetParam().path})), 0);
    ASSERT_EQ(ListText(), ExpectedReport(GetParam().path));

    EXPECT_EQ(OpenContextMenu(), GetParam().menu);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Form1Win32MenuTest,
    testing::Values(MenuRow{"cut_file", kCut, {"コピー", "すべて選択", "-", "修復したコピーを保存…"}},
                    MenuRow{"whole_file", kDropped, {"コピー", "すべて選択"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvorin
