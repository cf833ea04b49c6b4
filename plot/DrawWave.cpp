#include "DrawWave.h"

#include "inspect/SampleDecoding.h"
#include "inspect/BlockDecoding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace kelvorin {

namespace {

constexpr Colour kCentreLineColour = kWhite;
// Beyond any real screen; keeps the column count a defined integer whatever
// the surface reports.
constexpr double kMaxColumns = 2147483647.0;

// The four layouts the strip has always drawn by sample index; every other
// one is drawn frame by frame (FrameLayout).
enum class Layout { CentreLineOnly, Mono8, Mono16, Stereo8, Stereo16 };

// What one drawing needs to know, read once before anything is drawn.
struct Geometry {
    double width = 0;
    double height = 0;
    double centre = 0;
    std::int64_t columns = 0;
    double samples = 0;  // the declared count the columns are spread over
};

// Ties go to the even neighbour. Written out rather than left to nearbyint so
// that the picks do not depend on the floating-point environment.
double RoundHalfEven(double x)
{
    const double below = std::floor(x);
    const double fraction = x - below;
    if (fraction > 0.5)
        return below + 1;
    if (fraction < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

std::int64_t CountColumns(double width)
{
    if (!(width > 0.5))  // also a NaN width; 0.5 itself rounds to no column
        return 0;
    return static_cast<std::int64_t>(RoundHalfEven(std::min(width, kMaxColumns)));
}

Geometry ReadGeometry(const PictureControl& picture, std::int64_t dataLength)
{
    Geometry g;
    g.width = picture.PlotWidth();
    g.height = picture.PlotHeight();
    g.centre = g.height / 2;
    g.columns = CountColumns(g.width);
    g.samples = static_cast<double>(dataLength);
    return g;
}

Layout ChooseIndexLayout(const WaveFormatRecord& format)
{
    const bool mono = format.Channels == 1;
    const bool stereo = format.Channels == 2;
    if (format.BitsPerSample == 8)
        return mono ? Layout::Mono8 : stereo ? Layout::Stereo8 : Layout::CentreLineOnly;
    if (format.BitsPerSample == 16)
        return mono ? Layout::Mono16 : stereo ? Layout::Stereo16 : Layout::CentreLineOnly;
    return Layout::CentreLineOnly;
}

// Where column i falls in the store, as a fractional sample index. Formed in
// double so that a count near 2^31 times a column number cannot overflow.
double LocateColumn(std::int64_t column, const Geometry& g)
{
    return static_cast<double>(column) * g.samples / g.width;
}

// The index rules below work on integers. Every position more than a sample
// outside the store ends up on the same end element anyway, so cutting such
// positions off first changes no pick and keeps the conversion defined.
std::int64_t RoundPosition(double position, std::int64_t storeSize)
{
    const double bounded = std::clamp(position, -2.0, static_cast<double>(storeSize) + 2.0);
    return static_cast<std::int64_t>(RoundHalfEven(bounded));
}

// The sample just before the column's position.
std::int64_t PickMonoIndex(double position, std::int64_t storeSize)
{
    const std::int64_t k = RoundPosition(position - 1, storeSize);
    return k < 0 ? 0 : k;
}

// Interleaved stereo keeps the first channel at even indexes: the even index
// at or below round(r) - 1. Clamping a negative index before or after making
// it even gives the same 0, so 8-bit and 16-bit data share this rule.
std::int64_t PickFirstChannelIndex(double position, std::int64_t storeSize)
{
    std::int64_t k = RoundPosition(position, storeSize) - 1;
    if (k % 2 == 1)  // C++ keeps the sign of k, so -1 stays -1 and is clamped below
        k -= 1;
    return k < 0 ? 0 : k;
}

// The second channel at odd indexes: the odd index at or below round(r).
std::int64_t PickSecondChannelIndex(double position, std::int64_t storeSize)
{
    std::int64_t k = RoundPosition(position, storeSize);
    if (k % 2 == 0)
        k -= 1;
    return k < 0 ? 1 : k;
}

// A file may declare more samples than the store holds, and the stereo rules
// can step one past the end: every index is pulled back inside the store.
std::int64_t ClampToStore(std::int64_t index, std::int64_t storeSize)
{
    return std::clamp<std::int64_t>(index, 0, storeSize - 1);
}

// 0 at the top edge, 255 at the bottom.
double ScaleSample(std::uint8_t sample, double height) { return sample * height / 255.0; }

// -32768 at the top edge, 0 on the centre line.
double ScaleSample(std::int16_t sample, double height) { return sample * height / 65536.0 + height / 2; }

// The level of sample `index` of the chunk, read as the layout's width.
double ReadLevel(SampleReader& samples, bool eightBit, std::int64_t index, double height)
{
    return eightBit ? ScaleSample(samples.ReadUnsigned8(index), height) : ScaleSample(samples.ReadInt16(index), height);
}

using PickIndex = std::int64_t (*)(double position, std::int64_t storeSize);

// One polyline from the pen, one segment per column, so the cost follows the
// plot's width and never the length of the file.
void DrawPass(PictureControl& picture, const Geometry& g, SampleReader& samples, bool eightBit, PickIndex pick,
              Colour colour)
{
    const auto count = static_cast<std::int64_t>(g.samples);
    for (std::int64_t column = 1; column <= g.columns; ++column) {
        const std::int64_t index = ClampToStore(pick(LocateColumn(column, g), count), count);
        picture.DrawTo(static_cast<float>(column), static_cast<float>(ReadLevel(samples, eightBit, index, g.height)),
                       colour);
    }
}

// One pass frame by frame: the frame the mono rule picks over the frame
// count, and in it the given channel.
void DrawFramePass(PictureControl& picture, const Geometry& g, SampleReader& samples, const FrameLayout& layout,
                   int channel, Colour colour)
{
    const auto frames = static_cast<std::int64_t>(g.samples);
    std::uint8_t bytes[8] = {};
    for (std::int64_t column = 1; column <= g.columns; ++column) {
        const std::int64_t frame = ClampToStore(PickMonoIndex(LocateColumn(column, g), frames), frames);
        samples.ReadBytes(frame * layout.frameBytes + std::int64_t{channel} * layout.sampleBytes, bytes,
                          static_cast<std::size_t>(layout.sampleBytes));
        const double level = layout.kind == SampleKind::Unsigned8 ? ScaleSample(bytes[0], g.height)
                                                                  : ScaleSample(DecodeSample(bytes, layout), g.height);
        picture.DrawTo(static_cast<float>(column), static_cast<float>(level), colour);
    }
}

// The first channel in red; the second, if any, in blue for widths above 8
// bits and in red for 8-bit, as stereo has always been drawn. Channels past
// the second are not drawn.
void DrawFrames(PictureControl& picture, const Geometry& g, SampleReader& samples, const FrameLayout& layout)
{
    if (g.samples <= 0)
        return;
    DrawFramePass(picture, g, samples, layout, 0, kRed);
    if (layout.channels < 2)
        return;
    picture.SetPen(0, static_cast<float>(g.centre));
    DrawFramePass(picture, g, samples, layout, 1, layout.sampleBytes == 1 ? kRed : kBlue);
}

// Compressed blocks, picked as their decoding to 16-bit PCM would be: by
// index over the interleaved samples, each decoded with its block.
void DrawBlockPass(PictureControl& picture, const Geometry& g, SampleReader& samples, BlockDecoder& decoder,
                   int channels, PickIndex pick, Colour colour)
{
    const auto count = static_cast<std::int64_t>(g.samples);
    for (std::int64_t column = 1; column <= g.columns; ++column) {
        const std::int64_t index = ClampToStore(pick(LocateColumn(column, g), count), count);
        const std::int16_t sample = decoder.ReadSample(samples, index / channels, static_cast<int>(index % channels));
        picture.DrawTo(static_cast<float>(column), static_cast<float>(ScaleSample(sample, g.height)), colour);
    }
}

void DrawBlocks(PictureControl& picture, const Geometry& g, SampleReader& samples, const WaveState& state)
{
    if (g.samples <= 0)
        return;
    const int channels = state.Blocks->channels;
    BlockDecoder decoder(*state.Blocks, state.Samples.presentBytes);
    if (channels == 1) {
        DrawBlockPass(picture, g, samples, decoder, channels, PickMonoIndex, kRed);
        return;
    }
    DrawBlockPass(picture, g, samples, decoder, channels, PickFirstChannelIndex, kRed);
    picture.SetPen(0, static_cast<float>(g.centre));
    DrawBlockPass(picture, g, samples, decoder, channels, PickSecondChannelIndex, kBlue);
}

void DrawCentreLine(PictureControl& picture, const Geometry& g)
{
    const auto centre = static_cast<float>(g.centre);
    picture.DrawSegment(0, centre, static_cast<float>(g.width), centre, kCentreLineColour);
}

// The samples the file declares, counted as the layout reads them; none, and
// so no trace, when the chunk holds not even one.
void DrawTraces(Layout layout, SampleReader& samples, PictureControl& picture, const Geometry& g)
{
    if (g.samples <= 0)
        return;
    const bool eightBit = layout == Layout::Mono8 || layout == Layout::Stereo8;
    if (layout == Layout::Mono8 || layout == Layout::Mono16) {
        DrawPass(picture, g, samples, eightBit, PickMonoIndex, kRed);
        return;
    }
    DrawPass(picture, g, samples, eightBit, PickFirstChannelIndex, kRed);
    picture.SetPen(0, static_cast<float>(g.centre));
    // Only 16-bit stereo draws its second channel in blue.
    DrawPass(picture, g, samples, eightBit, PickSecondChannelIndex, eightBit ? kRed : kBlue);
}

// Full scale negative at the top edge, as the traces have it.
double ScaleFraction(float fraction, double height)
{
    return std::clamp((1.0 + static_cast<double>(fraction)) * height / 2, 0.0, height);
}

// The envelope's columns that picture column `column` (1 to `columns`)
// spans, joined: the envelope may have been gathered for another width.
ColumnRange JoinColumns(const std::vector<ColumnRange>& ranges, std::int64_t column, std::int64_t columns)
{
    const auto count = static_cast<std::int64_t>(ranges.size());
    const std::int64_t first = (column - 1) * count / columns;
    const std::int64_t end = std::max(first + 1, column * count / columns);
    ColumnRange joined;
    for (std::int64_t i = first; i < std::min(end, count); ++i) {
        joined.low = std::min(joined.low, ranges[static_cast<std::size_t>(i)].low);
        joined.high = std::max(joined.high, ranges[static_cast<std::size_t>(i)].high);
    }
    return joined;
}

void DrawEnvelopePass(PictureControl& picture, const Geometry& g, const std::vector<ColumnRange>& ranges,
                      Colour colour)
{
    ColumnRange before;  // empty: no bar to join
    for (std::int64_t column = 1; column <= g.columns; ++column) {
        const ColumnRange range = JoinColumns(ranges, column, g.columns);
        // Reaching to the column before keeps a steep trace unbroken.
        const float low = before.Empty() ? range.low : std::min(range.low, before.high);
        const float high = before.Empty() ? range.high : std::max(range.high, before.low);
        before = range;
        if (range.Empty())
            continue;
        const auto x = static_cast<float>(column);
        picture.DrawSegment(x, static_cast<float>(ScaleFraction(low, g.height)), x,
                            static_cast<float>(ScaleFraction(high, g.height)), colour);
    }
}

}  // namespace

void DrawEnvelope(const WaveState& state, const WaveEnvelope& envelope, PictureControl& picture)
{
    if (!state.HeaderOK)
        return;
    const Geometry g = ReadGeometry(picture, envelope.frames);
    picture.ClearPlot();
    DrawCentreLine(picture, g);
    if (envelope.columns <= 0 || envelope.frames <= 0)
        return;
    const bool eightBit = state.WaveFormat.BitsPerSample <= 8;
    for (std::size_t c = 0; c < envelope.channels.size() && c < 2; ++c)
        DrawEnvelopePass(picture, g, envelope.channels[c], c == 0 || eightBit ? kRed : kBlue);
}

void DrawWave(const WaveState& state, SampleReader* samples, PictureControl& picture)
{
    // A rejected file leaves the strip as it was: black, without even the
    // centre line, which tells the user at a glance that nothing was loaded.
    if (!state.HeaderOK)
        return;
    // 8-bit and 16-bit PCM, mono and stereo, keep the picks by sample index
    // they have always had; every other layout is picked frame by frame.
    const Layout layout =
        state.SampleEncoding == Encoding::Pcm ? ChooseIndexLayout(state.WaveFormat) : Layout::CentreLineOnly;
    const bool byIndex = layout != Layout::CentreLineOnly;
    const std::optional<FrameLayout> frames =
        byIndex ? std::nullopt : ChooseFrameLayout(state.WaveFormat, state.SampleEncoding);
    const std::int64_t count = state.Blocks ? state.DataFrames * state.Blocks->channels
                               : frames     ? state.DataBytes / frames->frameBytes
                                            : state.DataLength;
    const Geometry g = ReadGeometry(picture, count);
    picture.ClearPlot();
    DrawCentreLine(picture, g);
    picture.SetPen(0, static_cast<float>(g.centre));
    if (samples == nullptr)
        return;
    if (state.Blocks)
        DrawBlocks(picture, g, *samples, state);
    else if (frames)
        DrawFrames(picture, g, *samples, *frames);
    else if (byIndex)
        DrawTraces(layout, *samples, picture, g);
}

}  // namespace kelvorin
