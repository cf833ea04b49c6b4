#pragma once

#include "platform/ByteSink.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace kelvorin {

// The scan's progress on standard error, when that is a terminal: files and
// bytes done, the rate, and for one file the time left. It shows only once
// the run has taken a while, at most a few times a second, and any thread
// may report to it.
class ProgressBar {
public:
    // `quiet`: how long a run goes before the bar shows.
    ProgressBar(ByteSink& errors, std::chrono::milliseconds quiet) : errors_(errors), quiet_(quiet) {}

    // Bytes newly read in a file of `total` bytes.
    void Add(std::int64_t bytes, std::int64_t total)
    {
        const std::int64_t done = done_ += bytes;
        lastTotal_ = total;
        Draw(done, false);
    }

    void FileDone() { ++files_; }

    // Takes the line away, so that what follows starts on a clean line.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (shown_)
            errors_.Write("\r" + std::string(width_, ' ') + "\r");
        shown_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kEvery = std::chrono::milliseconds(250);

    void Draw(std::int64_t done, bool force)
    {
        const Clock::time_point now = Clock::now();
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || (!force && (now - start_ < quiet_ || now - drawn_ < kEvery)))
            return;
        drawn_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = done / seconds;
        char line[160];
        int length = std::snprintf(line, sizeof line, "\r%lld files, %.1f MiB, %.1f MiB/s",
                                   static_cast<long long>(files_.load()), done / 1048576.0, rate / 1048576.0);
        const std::int64_t total = lastTotal_;
        if (files_ == 0 && total > done && rate > 0)
            length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length),
                                    ", %.0f s left", (total - done) / rate);
        std::string text(line, static_cast<std::size_t>(length));
        const std::size_t shownWidth = text.size() - 1;
        if (shownWidth < width_)
            text += std::string(width_ - shownWidth, ' ');
        width_ = std::max(width_, shownWidth);
        errors_.Write(text);
        shown_ = true;
    }

    ByteSink& errors_;
    const std::chrono::milliseconds quiet_;
    std::mutex mutex_;
    const Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_{};
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> files_{0};
    std::atomic<std::int64_t> lastTotal_{0};
    std::size_t width_ = 0;
    bool shown_ = false;
};

}  // namespace kelvorin
