/*
 * Runs blocks and timers in the order of their virtual due times, with a running sequence number
 * to keep entries of equal time in the order they were scheduled. The clock stands still until
 * advance moves it, jumping from one due entry to the next; runUntilIdle runs what is due already,
 * and runUntil also waits in real time for posts from other threads. One mutex guards the entries
 * and the clock, and it is free while a block or timer runs, so these can schedule more work.
 */
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include "LoopSerialQueue.hpp"
#include "zel/platform/Timer.hpp"

#include <limits>

namespace zel::platform {

std::shared_ptr<VirtualRunLoop> VirtualRunLoop::create(double startTime) {
    return std::shared_ptr<VirtualRunLoop>(new VirtualRunLoop(startTime));
}

VirtualRunLoop::VirtualRunLoop(double startTime)
    : now_(startTime), owner_(std::this_thread::get_id()) {}

void VirtualRunLoop::schedule(double due, Entry entry) {
    {
        std::lock_guard lock(mutex_);
        entries_.emplace(Key{due, sequence_++}, std::move(entry));
    }
    // Wakes a runUntil that waits on another thread; the lock is released first so that it can go
    // on at once.
    posted_.notify_all();
}

void VirtualRunLoop::post(Block block) {
    double due;
    {
        std::lock_guard lock(mutex_);
        due = now_;
    }
    schedule(due, Entry{std::move(block), nullptr});
}

void VirtualRunLoop::postAfter(double seconds, Block block) {
    double due;
    {
        std::lock_guard lock(mutex_);
        // A negative delay counts as none, so the entry is not placed before work already due now.
        due = now_ + std::max(0.0, seconds);
    }
    schedule(due, Entry{std::move(block), nullptr});
}

std::shared_ptr<Timer> VirtualRunLoop::scheduleTimer(double interval, bool repeats,
                                                     std::function<void(Timer&)> action) {
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(action));
    double due;
    {
        std::lock_guard lock(mutex_);
        due = now_ + std::max(0.0, interval);
    }
    schedule(due, Entry{nullptr, timer});
    return timer;
}

double VirtualRunLoop::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool VirtualRunLoop::isLoopThread() const {
    return std::this_thread::get_id() == owner_;
}

std::shared_ptr<SerialQueue> VirtualRunLoop::makeSerialQueue(std::string label) {
    return std::make_shared<LoopSerialQueue>(std::move(label), weak_from_this());
}

// Runs the earliest entry due at or before limit and tells whether there was one. The clock is set
// to the entry's due time before it runs, so its code sees the time it was scheduled for.
bool VirtualRunLoop::runOneDueAt(double limit) {
    Entry entry;
    double due = 0;
    {
        std::lock_guard lock(mutex_);
        // Invalidated timers are dropped without counting as work.
        while (!entries_.empty()) {
            auto first = entries_.begin();
            if (std::get<0>(first->first) > limit)
                return false;
            if (first->second.timer && !first->second.timer->isValid()) {
                entries_.erase(first);
                continue;
            }
            due = std::get<0>(first->first);
            entry = std::move(first->second);
            entries_.erase(first);
            // An overdue entry leaves the clock alone: time does not run backwards.
            if (due > now_)
                now_ = due;
            break;
        }
        // Still blank when the loop ended because no entries were left.
        if (!entry.block && !entry.timer)
            return false;
    }
    if (entry.block) {
        entry.block();
        return true;
    }
    auto& timer = entry.timer;
    timer->fire();
    // Asked after firing, since the action may have invalidated its own timer.
    if (timer->repeats() && timer->isValid()) {
        // The next due time follows from the last due time, not from when it ran.
        double interval = timer->interval() > 0 ? timer->interval() : 1e-3;
        std::lock_guard lock(mutex_);
        entries_.emplace(Key{due + interval, sequence_++}, Entry{nullptr, timer});
    }
    return true;
}

// Blocks posted by the blocks that run are due now too, so they run in the same call and are
// counted.
std::size_t VirtualRunLoop::runUntilIdle() {
    std::size_t count = 0;
    while (runOneDueAt(now()))
        ++count;
    return count;
}

void VirtualRunLoop::advance(double seconds) {
    // The target is fixed first, and work scheduled on the way runs if it falls within it. With a
    // repeating 0.4 s timer just set, advance(1) fires it at 0.4 and 0.8 and ends at 1.0.
    double target = now() + std::max(0.0, seconds);
    while (runOneDueAt(target)) {
    }
    std::lock_guard lock(mutex_);
    if (now_ < target)
        now_ = target;
}

bool VirtualRunLoop::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(realTimeoutSeconds));
    for (;;) {
        runUntilIdle();
        if (done())
            return true;
        std::unique_lock lock(mutex_);
        auto dueNow = [this] {
            return !entries_.empty() && std::get<0>(entries_.begin()->first) <= now_;
        };
        // The wait ends at once if something was posted since runUntilIdle, because the condition
        // is checked under the lock. Entries due later in virtual time do not end it.
        if (!posted_.wait_until(lock, deadline, dueNow))
            return done();
    }
}

std::size_t VirtualRunLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, entry] : entries_)
        if (!entry.timer || entry.timer->isValid())
            ++count;
    return count;
}

} // namespace zel::platform
