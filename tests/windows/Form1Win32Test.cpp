// Form1 on the real Win32 backend: a file dropped on the window replaces the
// report, the list gives its text out to LB_GETTEXT and to the clipboard, its
// context menu offers a repaired copy of a damaged file, Enter on a chunk's
// line opens its details, and Ctrl+O opens a file through the open dialog.
#include "MemoryFileSystem.h"
#include "RecordingList.h"
#include "RecordingSoundService.h"
#include "WaveBuilder.h"
#include "app/window/CheckWaveHeader.h"
#include "app/window/Form1.h"
#include "platform/WideText.h"
#include "toolkit/win32/Win32Toolkit.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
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

    // The window's end posts WM_QUIT, as the program's only window should;
    // with several forms in one test process it would end the next test's
    // dialog loop.
    void TearDown() override
    {
        form_.reset();
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    // The lines as another program reads them.
    std::vector<std::string> ListText() const { return ListText(list_); }
    static std::vector<std::string> ListText(HWND list)
    {
        std::vector<std::string> lines;
        const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT row = 0; row < count; ++row) {
            const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, row, 0);
            std::wstring line(static_cast<std::size_t>(length) + 1, L'\0');
            SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(line.data()));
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

    std::vector<std::string> expected = ExpectedReport(kDropped);
    expected.insert(expected.end(), {"", "ほかのファイル－ 【異常】C:\\other.wav"});
    EXPECT_EQ(ListText(), expected) << "the first shown, the other listed under it";
    EXPECT_TRUE(form_->State().HeaderOK);
    EXPECT_EQ(sound_.stops, 1);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // Enter
    EXPECT_EQ(sound_.played, std::vector<std::string>{kDropped});
}

// Whether the list keeps Enter for itself, with its focus on the line.
bool ListTakesEnter(HWND list, int line)
{
    SendMessageW(list, LB_SETCARETINDEX, line, FALSE);
    MSG enter{list, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    return (SendMessageW(list, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTMESSAGE) != 0;
}

TEST_F(Form1Win32Test, EnterOnAChunksLineShowsItsDetailsAndEscapeHidesThem)
{
    DropFirstOfTwo();
    const std::vector<std::string> report = ListText();
    ASSERT_EQ(report.at(11), "データテキスト－ data");
    EXPECT_FALSE(ListTakesEnter(list_, 0)) << "on the file name Enter presses Play";
    ASSERT_TRUE(ListTakesEnter(list_, 12));

    SendMessageW(list_, WM_KEYDOWN, VK_RETURN, 0);

    const HWND details = FindOwnWindow(L"KelvorinText");
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(IsWindowVisible(details));
    EXPECT_EQ(GetWindow(details, GW_OWNER), window_) << "it goes with the main window";
    wchar_t caption[128] = {};
    GetWindowTextW(details, caption, 127);
    EXPECT_EQ(win32::ToUtf8(caption), "data の詳細 - Kelvorin");
    EXPECT_EQ(ListText(FindWindowExW(details, nullptr, L"LISTBOX", nullptr)),
              (std::vector<std::string>{"データテキスト－ data", "位置－ 36", "データ長－ 64"}));
    EXPECT_EQ(ListText(), report) << "the report is unchanged";
    EXPECT_TRUE(sound_.played.empty());

    SendMessageW(details, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);  // Escape
    EXPECT_FALSE(IsWindowVisible(details));
}

// Answers the open dialog through its own controls once it is up: the file
// name typed into its name box, then OK. The timer runs until the dialog has
// gone: a dialog still filling its folder view under load can miss the first
// OK, and would then wait for ever.
std::wstring dialogAnswer;

void CALLBACK AnswerOpenDialog(HWND, UINT, UINT_PTR, DWORD)
{
    const HWND dialog = FindOwnWindow(L"#32770");
    if (dialog == nullptr || !IsWindowVisible(dialog))
        return;  // not up yet: the timer comes again
    // The file name box: cmb13 in Windows' explorer dialog, edt1 in Wine's.
    for (const int nameBox : {0x47C, 0x480}) {
        if (const HWND box = GetDlgItem(dialog, nameBox))
            SetWindowTextW(box, dialogAnswer.c_str());
    }
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

TEST_F(Form1Win32Test, CtrlOInspectsTheFileChosenInTheOpenDialog)
{
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::wstring path = std::wstring(temp) + L"開く-" + std::to_wstring(GetCurrentProcessId()) + L".wav";
    const WaveBuilder::Bytes bytes =
        WaveBuilder().Header(ConsistentFormat(1, 8000, 8)).Data(WaveBuilder::Bytes(16, 0x80)).Build();
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    files_.AddFile(win32::ToUtf8(path), bytes);
    dialogAnswer = path;

    const UINT_PTR answering = SetTimer(nullptr, 0, 250, AnswerOpenDialog);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(0x7F01, 1), 0);  // Ctrl+O, through the accelerator
    KillTimer(nullptr, answering);
    DeleteFileW(path.c_str());

    EXPECT_EQ(form_->State().WavePath, win32::ToUtf8(path));
    EXPECT_EQ(ListText(), ExpectedReport(win32::ToUtf8(path)));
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
    // Not up yet (a loaded machine): the timer comes again, or the menu's
    // loop would wait for ever.
    const HWND popup = FindOwnWindow(L"#32768");
    if (popup == nullptr)
        return;
    KillTimer(nullptr, timer);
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

INSTANTIATE_TEST_SUITE_P(Files, Form1Win32MenuTest,
                         testing::Values(MenuRow{"cut_file",
                                                 kCut,
                                                 {"コピー(&C)\tCtrl+C", "すべて選択(&A)\tCtrl+A", "-",
                                                  "停止(&S)\tSpace", "開く(&O)…\tCtrl+O", "音を検査(&K)",
                                                  "修復したコピーを保存(&R)…"}},
                                         MenuRow{"whole_file",
                                                 kDropped,
                                                 {"コピー(&C)\tCtrl+C", "すべて選択(&A)\tCtrl+A", "-",
                                                  "停止(&S)\tSpace", "開く(&O)…\tCtrl+O", "音を検査(&K)"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Chooses the scan by its access key, from a timer that fires inside the
// menu's own loop.
void CALLBACK ChooseScan(HWND, UINT, UINT_PTR timer, DWORD)
{
    const HWND popup = FindOwnWindow(L"#32768");
    if (popup == nullptr)
        return;  // not up yet: the timer comes again
    KillTimer(nullptr, timer);
    PostMessageW(popup, WM_CHAR, L'k', 0);
}

// The scan on the real backend: its window with a progress bar and Cancel
// beside the main one, its lines after the report.
class Form1Win32ScanTest : public Form1Win32Test {
protected:
    void StartScan()
    {
        SetTimer(nullptr, 0, 200, ChooseScan);
        SendMessageW(list_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list_), MAKELPARAM(-1, -1));
    }
    static HWND TaskWindow() { return FindOwnWindow(L"KelvorinTask"); }
    // Serves the window's messages until the task's window has gone.
    static bool WaitForTheEnd()
    {
        for (int i = 0; i < 3000 && TaskWindow() != nullptr; ++i) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(10);
        }
        return TaskWindow() == nullptr;
    }
};

TEST_F(Form1Win32ScanTest, RunsAndAppendsTheScansLines)
{
    SendMessageW(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({kDropped})), 0);
    const std::vector<std::string> report = ListText();

    StartScan();
    const HWND task = TaskWindow();
    ASSERT_NE(task, nullptr);
    EXPECT_NE(FindWindowExW(task, nullptr, PROGRESS_CLASSW, nullptr), nullptr);
    EXPECT_NE(FindWindowExW(task, nullptr, L"BUTTON", L"キャンセル"), nullptr);
    EXPECT_NE(FindWindowExW(task, nullptr, L"STATIC", win32::ToWide(kDropped).value_or(L"").c_str()), nullptr) << "it names the file";
    RECT taskFrame{}, mainFrame{}, both{};
    GetWindowRect(task, &taskFrame);
    GetWindowRect(window_, &mainFrame);
    EXPECT_FALSE(IntersectRect(&both, &taskFrame, &mainFrame)) << "not over the report";
    ASSERT_TRUE(WaitForTheEnd());

    const std::vector<std::string> shown = ListText();
    ASSERT_GT(shown.size(), report.size() + 2);
    EXPECT_EQ(shown.at(report.size()), "");
    EXPECT_EQ(shown.at(report.size() + 1), "音声データのMD5－");
}

TEST_F(Form1Win32ScanTest, CancelAppendsTheCancelledLine)
{
    SendMessageW(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({kDropped})), 0);
    std::vector<std::string> expected = ListText();
    // The scan's first read waits for Cancel to be pressed.
    std::atomic<bool> pressed{false};
    files_.WhenRead(kDropped, [&pressed] {
        while (!pressed)
            std::this_thread::yield();
    });

    StartScan();
    const HWND task = TaskWindow();
    ASSERT_NE(task, nullptr);
    SendMessageW(task, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    pressed = true;
    ASSERT_TRUE(WaitForTheEnd());

    expected.insert(expected.end(), {"", "音声データは検査していません(取り消されました)。"});
    EXPECT_EQ(ListText(), expected);
}

}  // namespace
}  // namespace kelvorin
