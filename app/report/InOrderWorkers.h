#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelvorin {

// Runs `work` over the items that `next` yields on `jobs` threads (the
// calling thread among them) and hands each result to `deliver` on the
// calling thread, in the order the items came, whichever finishes first. At
// most `window` items are taken ahead of the oldest undelivered one, so a
// list of any length costs memory for `window` results only. `deliver`
// returning false stops everything early. Returns false when it was stopped.
//   next:    () -> std::optional<Item>, on the calling thread
//   work:    (const Item&) -> Result, on any of the threads
//   deliver: (Result&&) -> bool, on the calling thread
template <typename Result, typename Next, typename Work, typename Deliver>
bool RunInOrder(int jobs, std::size_t window, Next next, Work work, Deliver deliver)
{
    using Item = typename decltype(next())::value_type;
    if (jobs <= 1) {
        while (std::optional<Item> item = next()) {
            if (!deliver(work(*item)))
                return false;
        }
        return true;
    }

    struct Slot {
        Item item;
        std::optional<Result> result;
    };
    std::mutex guard;
    std::condition_variable workWaiting;
    std::condition_variable resultReady;
    // References into a deque survive pushes at the back and pops at the
    // front, so a worker keeps its slot while others come and go.
    std::deque<Slot> slots;
    std::uint64_t frontNumber = 0;  // the number of slots.front() in input order
    std::uint64_t nextToTake = 0;
    bool stopped = false;

    const auto runWorker = [&] {
        std::unique_lock lock(guard);
        for (;;) {
            workWaiting.wait(lock, [&] { return stopped || nextToTake < frontNumber + slots.size(); });
            if (stopped)
                return;
            Slot& slot = slots[nextToTake++ - frontNumber];
            lock.unlock();
            Result result = work(slot.item);
            lock.lock();
            slot.result = std::move(result);
            resultReady.notify_one();
        }
    };
    // Hands on every finished result at the head; false once deliver refused.
    const auto deliverFinished = [&](std::unique_lock<std::mutex>& lock) {
        while (!slots.empty() && slots.front().result) {
            Result result = std::move(*slots.front().result);
            slots.pop_front();
            ++frontNumber;
            lock.unlock();
            const bool going = deliver(std::move(result));
            lock.lock();
            if (!going)
                return false;
        }
        return true;
    };

    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(jobs - 1));
    for (int i = 1; i < jobs; ++i)
        workers.emplace_back(runWorker);

    // The calling thread is one of the workers: when the window is full (or
    // the paths have run out) it takes work itself rather than sleep, so that
    // handing over a small file costs no wake-up on either side.
    bool going = true;
    bool pathsLeft = true;
    std::unique_lock lock(guard);
    while (going) {
        going = deliverFinished(lock);
        if (!going)
            break;
        // The window is refilled when half of it is free, many paths at a
        // time, so that the workers are woken once per refill, not per path.
        if (pathsLeft && slots.size() <= window / 2) {
            std::size_t room = window - slots.size();
            lock.unlock();
            std::vector<Item> items;
            while (room-- > 0) {
                std::optional<Item> item = next();
                if (!item) {
                    pathsLeft = false;
                    break;
                }
                items.push_back(std::move(*item));
            }
            lock.lock();
            for (Item& item : items)
                slots.push_back({std::move(item), std::nullopt});
            workWaiting.notify_all();
            continue;
        }
        if (slots.empty())
            break;
        if (nextToTake < frontNumber + slots.size()) {
            Slot& slot = slots[nextToTake++ - frontNumber];
            lock.unlock();
            Result result = work(slot.item);
            lock.lock();
            slot.result = std::move(result);
            continue;
        }
        resultReady.wait(lock, [&] { return slots.front().result.has_value(); });
    }
    stopped = true;
    lock.unlock();
    workWaiting.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    return going;
}

// As RunInOrder, but each result is handed to `deliver` as soon as it is
// done, whatever its place in the input: for a long run watched live, where
// a large file first in the list would hold back every line after it. At
// most `window` items are taken and not yet delivered.
template <typename Result, typename Next, typename Work, typename Deliver>
bool RunAsFinished(int jobs, std::size_t window, Next next, Work work, Deliver deliver)
{
    using Item = typename decltype(next())::value_type;
    if (jobs <= 1)
        return RunInOrder<Result>(jobs, window, std::move(next), std::move(work), std::move(deliver));

    std::mutex guard;
    std::condition_variable workWaiting;
    std::condition_variable resultReady;
    std::deque<Item> waiting;    // taken, not yet started
    std::deque<Result> finished; // done, not yet delivered
    std::size_t taken = 0;       // taken and not yet delivered
    bool stopped = false;

    const auto runOne = [&](std::unique_lock<std::mutex>& lock) {
        Item item = std::move(waiting.front());
        waiting.pop_front();
        lock.unlock();
        Result result = work(item);
        lock.lock();
        finished.push_back(std::move(result));
        resultReady.notify_one();
    };
    const auto runWorker = [&] {
        std::unique_lock lock(guard);
        for (;;) {
            workWaiting.wait(lock, [&] { return stopped || !waiting.empty(); });
            if (stopped)
                return;
            runOne(lock);
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(jobs - 1));
    for (int i = 1; i < jobs; ++i)
        workers.emplace_back(runWorker);

    bool going = true;
    bool pathsLeft = true;
    std::unique_lock lock(guard);
    while (going) {
        while (!finished.empty()) {
            Result result = std::move(finished.front());
            finished.pop_front();
            --taken;
            lock.unlock();
            going = deliver(std::move(result));
            lock.lock();
            if (!going)
                break;
        }
        if (!going)
            break;
        if (pathsLeft && taken <= window / 2) {
            std::size_t room = window - taken;
            lock.unlock();
            std::vector<Item> items;
            while (room-- > 0) {
                std::optional<Item> item = next();
                if (!item) {
                    pathsLeft = false;
                    break;
                }
                items.push_back(std::move(*item));
            }
            lock.lock();
            for (Item& item : items)
                waiting.push_back(std::move(item));
            taken += items.size();
            workWaiting.notify_all();
            continue;
        }
        if (taken == 0)
            break;
        if (!waiting.empty()) {
            runOne(lock);
            continue;
        }
        resultReady.wait(lock, [&] { return !finished.empty(); });
    }
    stopped = true;
    lock.unlock();
    workWaiting.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    return going;
}

}  // namespace kelvorin
