#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <algorithm>
#include <thread>

namespace kelvorin {

// What a task running off the event loop tells of its progress. Safe to call
// from the task's thread; false once the user cancelled or the window is
// closing, and the task should then end soon.
class TaskProgress {
public:
    virtual ~TaskProgress() = default;
    virtual bool Advance(std::int64_t done, std::int64_t total) = 0;
};

// A long task the window runs on a thread of its own, with a progress bar
// and a Cancel button, while the window stays in use.
struct BackgroundTask {
    std::string caption;        // over the progress bar
    std::string subject;        // what it works on (a file's path), under the caption
    std::string cancelCaption;  // the button that cancels
    std::function<void(TaskProgress&)> work;  // on the task's thread
    // On the window's thread once the work has returned, told whether the
    // user cancelled; never run once the window has closed.
    std::function<void(bool cancelled)> finished;
};

// The thread a backend runs a task on, and what the event loop polls: how
// far it is, whether it is done. Cancelling asks the task to stop; Join
// waits for it, so a closing window lets go of nothing the task still uses.
class BackgroundWorker final : public TaskProgress {
public:
    explicit BackgroundWorker(std::function<void(TaskProgress&)> work)
    {
        thread_ = std::thread([this, work = std::move(work)] {
            work(*this);
            done_ = true;
        });
    }
    ~BackgroundWorker() override
    {
        Cancel();
        Join();
    }
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    bool Advance(std::int64_t done, std::int64_t total) override
    {
        bytesDone_ = done;
        bytesTotal_ = total;
        return !cancelled_;
    }
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }
    bool Done() const { return done_; }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // How far the work is, from 0 to 1000.
    int Permille() const
    {
        const std::int64_t total = bytesTotal_;
        const std::int64_t done = bytesDone_;
        if (total <= 0)
            return 0;
        return static_cast<int>(std::min<std::int64_t>(done, total) * 1000 / total);
    }

private:
    std::atomic<std::int64_t> bytesDone_{0};
    std::atomic<std::int64_t> bytesTotal_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;  // last: started once the flags above exist
};

}  // namespace kelvorin
