// The real Win32 window when it moves to a screen of another density: the
// window takes the system's rectangle, the controls their twips at the new
// density, and the strip is drawn again at its new size. Needs a display
// (windows-check.sh gives Wine one).
#include "toolkit/win32/Win32Toolkit.h"
#include "Inspection.h"
#include "MemoryFileSystem.h"
#include "RecordingSoundService.h"
#include "WaveBuilder.h"
#include "app/window/Form1.h"
#include "plot/PlotRaster.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorin {
namespace {

// The file's 8-bit samples are all 0, so the trace runs along the top row.
constexpr int kSilentTopRowSamples = 2000;

HWND FindThreadWindow(const wchar_t* className)
{
    struct Search {
        const wchar_t* className;
        HWND found;
    } search{className, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM lParam) {
            auto* s = reinterpret_cast<Search*>(lParam);
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (std::wstring(name) != s->className)
                return TRUE;
            s->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindChild(HWND parent, const wchar_t* className) { return FindWindowExW(parent, nullptr, className, nullptr); }

SIZE ClientSize(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// Left, top, width and height in the parent's client coordinates.
std::vector<long> PlaceInParent(HWND child)
{
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The picture as it would be painted, read back as 0x00RRGGBB pixels.
class PictureCopy {
public:
    explicit PictureCopy(HWND picture) : size_(ClientSize(picture))
    {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size_.cx;
        info.bmiHeader.biHeight = -size_.cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels_ = static_cast<const std::uint32_t*>(bits);
        previous_ = SelectObject(dc_, bitmap_);
        SendMessageW(picture, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
        GdiFlush();
    }
    ~PictureCopy()
    {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    PictureCopy(const PictureCopy&) = delete;
    PictureCopy& operator=(const PictureCopy&) = delete;

    std::uint32_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * size_.cx + x] & 0xFFFFFF; }
    SIZE Size() const { return size_; }

private:
    SIZE size_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    const std::uint32_t* pixels_ = nullptr;
};

constexpr std::uint32_t kWhitePixel = 0xFFFFFF;
constexpr std::uint32_t kRedPixel = 0xFF0000;
constexpr std::uint32_t kBlackPixel = 0x000000;

class Win32ToolkitDensityTest : public testing::Test {
protected:
    void SetUp() override
    {
        files_.AddFile("top.wav", FileBytes());
        form_ = std::make_unique<Form1>(toolkit_, files_, sound_, "top.wav");
        form_->Show();
        window_ = FindThreadWindow(L"KelvorinForm");
        if (window_ == nullptr && GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0)
            GTEST_SKIP() << "Wine makes windows only on a display";
        ASSERT_NE(window_, nullptr);
        ASSERT_EQ(ClientSize(window_).cx, 442) << "the test starts at 96 dpi";
    }

    virtual WaveBuilder::Bytes FileBytes() const
    {
        return WaveBuilder()
            .Header(ConsistentFormat(1, 8000, 8))
            .Data(std::vector<std::uint8_t>(kSilentTopRowSamples, 0))
            .Build();
    }

    // What the system sends when the window's monitor changes: the new
    // density and the rectangle it suggests, here the frame scaled about
    // its top-left corner.
    void MoveToDensity(int dpi)
    {
        RECT frame{};
        GetWindowRect(window_, &frame);
        const SIZE client = ClientSize(window_);
        RECT suggested{0, 0, MulDiv(client.cx, dpi, dpi_), MulDiv(client.cy, dpi, dpi_)};
        AdjustWindowRectEx(&suggested, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
        OffsetRect(&suggested, frame.left - suggested.left, frame.top - suggested.top);
        suggested_ = suggested;
        dpi_ = dpi;
        SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }

    Win32Toolkit toolkit_;
    MemoryFileSystem files_;
    RecordingSoundService sound_;
    std::unique_ptr<Form1> form_;
    HWND window_ = nullptr;
    int dpi_ = 96;
    RECT suggested_{};
};

TEST_F(Win32ToolkitDensityTest, TakesTheSuggestedRectangleAndPlacesTheControlsFromTheirTwips)
{
    MoveToDensity(192);

    RECT frame{};
    GetWindowRect(window_, &frame);
    EXPECT_TRUE(EqualRect(&frame, &suggested_));
    EXPECT_EQ(ClientSize(window_).cx, 884);
    EXPECT_EQ(ClientSize(window_).cy, 672);
    // 7.5 twips to the pixel at 192 dpi.
    EXPECT_EQ(PlaceInParent(FindChild(window_, L"ListBox")), (std::vector<long>{0, 0, 706, 464}));
    EXPECT_EQ(PlaceInParent(FindChild(window_, L"Button")), (std::vector<long>{720, 16, 146, 66}));
    EXPECT_EQ(PlaceInParent(FindChild(window_, L"KelvorinPicture")), (std::vector<long>{0, 464, 882, 208}));
}

TEST_F(Win32ToolkitDensityTest, DrawsTheStripAgainAtItsNewSize)
{
    const HWND picture = FindChild(window_, L"KelvorinPicture");
    ASSERT_NE(picture, nullptr);
    const SIZE before = ClientSize(picture);

    MoveToDensity(192);

    const SIZE after = ClientSize(picture);
    ASSERT_EQ(after.cx, before.cx + 441);  // the 2-pixel sunken edges keep their width
    ASSERT_EQ(after.cy, before.cy + 104);
    const PictureCopy copy(picture);
    const int centre = after.cy / 2;
    const int farRight = after.cx - 2;  // beyond the old picture's width
    EXPECT_EQ(copy.At(farRight, centre), kWhitePixel) << "the centre line, one pixel high at the new centre";
    EXPECT_EQ(copy.At(farRight, centre - 1), kBlackPixel);
    EXPECT_EQ(copy.At(farRight, centre + 1), kBlackPixel);
    EXPECT_EQ(copy.At(farRight, 0), kRedPixel) << "the trace along the top row, to the new right edge";
    EXPECT_EQ(copy.At(farRight, 1), kBlackPixel);
}

TEST_F(Win32ToolkitDensityTest, ComesBackToTheSameLayoutAt96Dpi)
{
    const HWND list = FindChild(window_, L"ListBox");
    const std::vector<long> listBefore = PlaceInParent(list);

    MoveToDensity(144);
    MoveToDensity(96);

    EXPECT_EQ(ClientSize(window_).cx, 442);
    EXPECT_EQ(ClientSize(window_).cy, 336);
    EXPECT_EQ(PlaceInParent(list), listBefore);
}

// The strip shows the raster's pixels one to one: what the window paints is
// exactly the file drawn into a raster of the picture's device size at the
// window's ratio, one pick per logical column. At 192 dpi a 440 Hz tone
// keeps the seven cycles it has at 96 dpi rather than drawing a comb.
class Win32PictureRasterTest : public Win32ToolkitDensityTest, public testing::WithParamInterface<int> {
protected:
    WaveBuilder::Bytes FileBytes() const override
    {
        return WaveBuilder().Header(ConsistentFormat(2, 44100, 16)).Data(ToneSamples(440, 0.035, 44100, 2, 16)).Build();
    }
};

TEST_P(Win32PictureRasterTest, ShowsTheRasterOfTheFileAtTheWindowsRatio)
{
    const int dpi = GetParam();
    if (dpi != 96)
        MoveToDensity(dpi);
    const HWND picture = FindChild(window_, L"KelvorinPicture");
    ASSERT_NE(picture, nullptr);
    const PictureCopy shown(picture);
    const SIZE size = shown.Size();
    InspectedFile file(FileBytes());
    PlotRaster expected(size.cx, size.cy, dpi / 96.0);
    DrawFromFile(file.state, file.files, expected);
    ASSERT_NE(expected.Pixels(), nullptr);

    int differing = 0;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            differing += shown.At(x, y) != (expected.Pixels()[static_cast<std::size_t>(y) * size.cx + x] & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << size.cx << "x" << size.cy << " at " << dpi << " dpi";
    EXPECT_NEAR(expected.PlotWidth(), 437.0F, 2.0F) << "one pick per logical column";
}

INSTANTIATE_TEST_SUITE_P(Ratios, Win32PictureRasterTest, testing::Values(96, 192),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
}  // namespace kelvorin
