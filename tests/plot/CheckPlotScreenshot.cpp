// check-plot-screenshot [--blue] [--size WxH] [--same-as STRIP.png] SHOT.png
// Finds the waveform strip in a screenshot of the window (or in a picture of
// the strip alone) and checks that it holds the white centre line and the
// red trace. The strip is told apart from the white report list by its
// centre line: a white run with only strip colours (black or a trace colour)
// right above and below it. The trace counts as red where a pixel's red
// channel is full and its green empty, so a red trace ORed over an identical
// blue one (magenta) counts too.
//   --blue      also require the blue trace of 16-bit stereo
//   --size WxH  also require the strip to be exactly W by H pixels
//   --same-as STRIP.png  also require the strip to hold exactly the pixels
//               of that picture (a --plot picture, or draw-strip's)
// Exit status: 0 pass, 1 fail, 2 wrong call or unreadable picture.
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int kExitPass = 0;
constexpr int kExitFail = 1;
constexpr int kExitUsage = 2;

// Shorter white runs are text or icons, not the centre line.
constexpr int kMinLineLength = 100;
constexpr int kMinStripHeight = 20;

struct Strip {
    int left = 0;
    int right = 0;  // exclusive
    int top = 0;
    int bottom = 0;  // exclusive
    int centre = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

bool IsWhite(QRgb p) { return qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255; }
bool CarriesRed(QRgb p) { return qRed(p) == 255 && qGreen(p) == 0; }
bool CarriesBlue(QRgb p) { return qBlue(p) == 255 && qGreen(p) == 0; }

// Black, red, blue or magenta: what the strip holds off its centre line.
bool IsStripColour(QRgb p)
{
    const auto full_or_empty = [](int c) { return c == 0 || c == 255; };
    return qGreen(p) == 0 && full_or_empty(qRed(p)) && full_or_empty(qBlue(p));
}

bool IsStripOrLineColour(QRgb p) { return IsStripColour(p) || IsWhite(p); }

// The columns of a white run whose neighbours above and below (where the
// picture has them) are strip colours.
int CountLinedColumns(const QImage& image, int y, int left, int right)
{
    int count = 0;
    for (int x = left; x < right; ++x) {
        const bool above = y == 0 || IsStripColour(image.pixel(x, y - 1));
        const bool below = y + 1 == image.height() || IsStripColour(image.pixel(x, y + 1));
        count += above && below ? 1 : 0;
    }
    return count;
}

// The longest white run that looks like a centre line across black.
std::optional<Strip> FindCentreLine(const QImage& image)
{
    std::optional<Strip> best;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width();) {
            if (!IsWhite(image.pixel(x, y))) {
                ++x;
                continue;
            }
            int end = x;
            while (end < image.width() && IsWhite(image.pixel(end, y)))
                ++end;
            const int length = end - x;
            if (length >= kMinLineLength && 2 * CountLinedColumns(image, y, x, end) >= length &&
                (!best || length > best->width()))
                best = Strip{x, end, y, y + 1, y};
            x = end;
        }
    }
    return best;
}

bool IsStripRow(const QImage& image, int y, const Strip& strip)
{
    for (int x = strip.left; x < strip.right; ++x) {
        if (!IsStripOrLineColour(image.pixel(x, y)))
            return false;
    }
    return true;
}

// From the centre line up and down to the strip's border (or the picture's edge).
void GrowToBorder(const QImage& image, Strip& strip)
{
    while (strip.top > 0 && IsStripRow(image, strip.top - 1, strip))
        --strip.top;
    while (strip.bottom < image.height() && IsStripRow(image, strip.bottom, strip))
        ++strip.bottom;
}

struct TraceCount {
    int red = 0;
    int blue = 0;
};

TraceCount CountTracePixels(const QImage& image, const Strip& strip)
{
    TraceCount count;
    for (int y = strip.top; y < strip.bottom; ++y) {
        for (int x = strip.left; x < strip.right; ++x) {
            const QRgb p = image.pixel(x, y);
            count.red += CarriesRed(p) ? 1 : 0;
            count.blue += CarriesBlue(p) ? 1 : 0;
        }
    }
    return count;
}

// The pixels of the strip that differ from the reference, which must be the
// strip's size; -1 when it is not.
int CountDifferences(const QImage& image, const Strip& strip, const QImage& reference)
{
    if (reference.width() != strip.width() || reference.height() != strip.height())
        return -1;
    int count = 0;
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x)
            count += (image.pixel(strip.left + x, strip.top + y) & 0xFFFFFF) != (reference.pixel(x, y) & 0xFFFFFF);
    }
    return count;
}

bool ParseSize(const char* text, int& width, int& height)
{
    char tail = 0;
    return std::sscanf(text, "%dx%d%c", &width, &height, &tail) == 2 && width > 0 && height > 0;
}

int Usage()
{
    std::fputs("usage: check-plot-screenshot [--blue] [--size WxH] [--same-as STRIP.png] SHOT.png\n", stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    bool wantBlue = false;
    int wantWidth = 0;
    int wantHeight = 0;
    const char* path = nullptr;
    const char* referencePath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--blue") == 0)
            wantBlue = true;
        else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc && ParseSize(argv[i + 1], wantWidth, wantHeight))
            ++i;
        else if (std::strcmp(argv[i], "--same-as") == 0 && i + 1 < argc)
            referencePath = argv[++i];
        else if (argv[i][0] != '-' && path == nullptr)
            path = argv[i];
        else
            return Usage();
    }
    if (path == nullptr)
        return Usage();

    QImage image;
    if (!image.load(QString::fromLocal8Bit(path))) {
        std::fprintf(stderr, "check-plot-screenshot: cannot read '%s'\n", path);
        return kExitUsage;
    }
    image = image.convertToFormat(QImage::Format_RGB32);

    std::optional<Strip> strip = FindCentreLine(image);
    if (!strip) {
        std::printf("FAIL: no white centre line of %d or more pixels across a black strip in %s\n", kMinLineLength,
                    path);
        return kExitFail;
    }
    GrowToBorder(image, *strip);
    const TraceCount trace = CountTracePixels(image, *strip);
    std::printf("strip at %d,%d size %dx%d, centre line on row %d; %d red and %d blue trace pixels\n", strip->left,
                strip->top, strip->width(), strip->height(), strip->centre, trace.red, trace.blue);

    bool pass = true;
    if (strip->height() < kMinStripHeight) {
        std::printf("FAIL: the strip is only %d pixels high\n", strip->height());
        pass = false;
    }
    if (wantWidth > 0 && (strip->width() != wantWidth || strip->height() != wantHeight)) {
        std::printf("FAIL: the strip should be %dx%d\n", wantWidth, wantHeight);
        pass = false;
    }
    // A trace sets at least one pixel in nearly every column.
    if (trace.red < strip->width() / 2) {
        std::puts("FAIL: too few red trace pixels");
        pass = false;
    }
    if (wantBlue && trace.blue < strip->width() / 2) {
        std::puts("FAIL: too few blue trace pixels");
        pass = false;
    }
    if (referencePath != nullptr) {
        QImage reference;
        if (!reference.load(QString::fromLocal8Bit(referencePath))) {
            std::fprintf(stderr, "check-plot-screenshot: cannot read '%s'\n", referencePath);
            return kExitUsage;
        }
        const int differing = CountDifferences(image, *strip, reference.convertToFormat(QImage::Format_RGB32));
        if (differing != 0) {
            std::printf("FAIL: the strip is not %s: %s\n", referencePath,
                        differing < 0 ? "another size" : (std::to_string(differing) + " pixels differ").c_str());
            pass = false;
        }
    }
    if (pass)
        std::puts(referencePath != nullptr ? "PASS: white centre line and trace found, the reference's pixels"
                                           : "PASS: white centre line and trace found");
    return pass ? kExitPass : kExitFail;
}
