/*
 * Builds the per-column low and high envelope of decoded frames. The constructor finds the column
 * a stretch's first frame falls in. Add walks frames in order and gives AddRun each run that stays
 * inside one column. Join merges what meters of other stretches saw. Every column boundary comes
 * from FirstFrameOfColumn alone, so a meter started mid-file and one started at frame 0 agree on
 * every boundary.
 */
#include "WaveEnvelope.h"

#include <algorithm>

namespace kelvorin {

std::int64_t FirstFrameOfColumn(std::int64_t column, std::int64_t frames, int columns)
{
    // The product may pass 2^63 for a file of many frames and a wide
    // picture; its 128-bit form cannot.
    const auto product = static_cast<__int128>(column) * frames;
    // The floor of column * frames / columns. For example, 10 frames over 4 columns start the
    // columns at 0, 2, 5 and 7, and column 4, one past the last, at 10, the end. The callers here
    // reach it only with columns above zero.
    return static_cast<std::int64_t>(product / columns);
}

EnvelopeMeter::EnvelopeMeter(int channels, std::int64_t frames, int columns, std::int64_t first)
    : stride_(std::max(1, channels)), position_(first)
{
    envelope_.frames = std::max<std::int64_t>(0, frames);
    envelope_.columns = std::max(0, columns);
    // At most two channels are kept, but stride_ stays the full channel count, so AddRun steps
    // over the channels it does not keep.
    envelope_.channels.assign(static_cast<std::size_t>(std::clamp(channels, 0, 2)),
                              std::vector<ColumnRange>(static_cast<std::size_t>(envelope_.columns)));
    // The column of `first`: the last whose first frame is at or before it.
    column_ = 0;
    columnEnd_ = 0;
    if (envelope_.columns > 0 && envelope_.frames > 0) {
        // The scaled estimate can land one column off the floored boundaries, and the two loops
        // below settle it exactly. For example, 10 frames over 4 columns with first 5 gives 5 * 4
        // / 10 = 2, and column 2 starts at 5, so it stays. A first past the end clamps to the last
        // column.
        column_ = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(static_cast<__int128>(first) * envelope_.columns / envelope_.frames), 0,
            envelope_.columns - 1);
        while (column_ > 0 && FirstFrameOfColumn(column_, envelope_.frames, envelope_.columns) > first)
            --column_;
        while (column_ + 1 < envelope_.columns &&
               FirstFrameOfColumn(column_ + 1, envelope_.frames, envelope_.columns) <= first)
            ++column_;
        // For the last column this is FirstFrameOfColumn(columns), which equals frames, so a run
        // never crosses the end.
        columnEnd_ = FirstFrameOfColumn(column_ + 1, envelope_.frames, envelope_.columns);
    }
}

void EnvelopeMeter::Add(const float* samples, std::size_t frames)
{
    // With no kept channel or no column nothing is recorded, and position_ does not move.
    if (envelope_.channels.empty() || envelope_.columns == 0)
        return;
    // Frames beyond the envelope's total are dropped: the loop stops once position_ reaches
    // frames, even if more samples were given.
    while (frames > 0 && position_ < envelope_.frames) {
        // This is a loop rather than a single step because a column can hold no frames. For
        // example, 2 frames over 4 columns start at 0, 0, 1 and 1, so columns 0 and 2 end where
        // they begin and are stepped past.
        while (position_ >= columnEnd_ && column_ + 1 < envelope_.columns) {
            ++column_;
            columnEnd_ = FirstFrameOfColumn(column_ + 1, envelope_.frames, envelope_.columns);
        }
        // The run ends at the column's end, so each AddRun touches one column. It is never zero
        // here, because the loop above leaves position_ below columnEnd_ while position_ is below
        // frames.
        const auto run = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(frames), columnEnd_ - position_));
        AddRun(samples, run, static_cast<std::size_t>(column_));
        samples += run * static_cast<std::size_t>(stride_);
        frames -= run;
        position_ += static_cast<std::int64_t>(run);
    }
}

// A NaN compares false both ways, and so changes neither end of the range.
void EnvelopeMeter::AddRun(const float* samples, std::size_t frames, std::size_t column)
{
    const auto stride = static_cast<std::size_t>(stride_);
    // The ends are kept in locals over the run and written back once per channel.
    for (std::size_t c = 0; c < envelope_.channels.size(); ++c) {
        ColumnRange& range = envelope_.channels[c][column];
        float low = range.low, high = range.high;
        const float* x = samples + c;
        for (std::size_t f = 0; f < frames; ++f, x += stride) {
            low = *x < low ? *x : low;
            high = *x > high ? *x : high;
        }
        range.low = low;
        range.high = high;
    }
}

void EnvelopeMeter::Join(const EnvelopeMeter& other)
{
    // Only the channels and columns both meters have are merged. Because min and max do not depend
    // on order, joining stretches in any order gives the same ranges.
    for (std::size_t c = 0; c < envelope_.channels.size() && c < other.envelope_.channels.size(); ++c)
        for (std::size_t i = 0; i < envelope_.channels[c].size() && i < other.envelope_.channels[c].size(); ++i) {
            ColumnRange& into = envelope_.channels[c][i];
            const ColumnRange& from = other.envelope_.channels[c][i];
            into.low = std::min(into.low, from.low);
            into.high = std::max(into.high, from.high);
        }
}

}  // namespace kelvorin
