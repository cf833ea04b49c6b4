#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace kelvorin {

// The lowest and highest sample that fell in one column of the strip, as
// fractions of full scale. A column no sound fell in (float samples that are
// no number) has low above high.
struct ColumnRange {
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    bool Empty() const { return low > high; }
};

// What a scan saw of every sample, column by column: the frames spread over
// the columns as evenly as whole frames allow, the first column from frame
// 0. Only the first two channels, the ones the strip draws. A short burst
// or a dropout shows here however many samples a column spans.
struct WaveEnvelope {
    std::int64_t frames = 0;
    int columns = 0;
    std::vector<std::vector<ColumnRange>> channels;  // [channel][column]
};

// The first frame of column `column` of `columns` over `frames`: rounded
// down, so that every frame belongs to exactly one column.
std::int64_t FirstFrameOfColumn(std::int64_t column, std::int64_t frames, int columns);

// Gathers a WaveEnvelope from decoded frames, stretch by stretch: each
// meter takes the frames from `first` on, in order, and meters of adjacent
// stretches join into the envelope of their whole, exactly, in any order.
class EnvelopeMeter {
public:
    // channels: of the interleaved samples given; at most two are kept.
    EnvelopeMeter(int channels, std::int64_t frames, int columns, std::int64_t first);

    void Add(const float* samples, std::size_t frames);
    // Takes in what another stretch's meter saw.
    void Join(const EnvelopeMeter& other);
    const WaveEnvelope& Envelope() const { return envelope_; }

private:
    void AddRun(const float* samples, std::size_t frames, std::size_t column);

    int stride_;
    WaveEnvelope envelope_;
    std::int64_t position_;  // the next frame's number
    std::int64_t column_;    // the column that frame falls in
    std::int64_t columnEnd_; // the first frame of the next column
};

}  // namespace kelvorin
