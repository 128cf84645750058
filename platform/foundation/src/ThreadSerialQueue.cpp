/*
 * Runs blocks one at a time, in the order queued, on a worker thread that sleeps while there is
 * nothing to do.
 */
#include "ThreadSerialQueue.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace zel::platform {

struct ThreadSerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> blocks;
    bool stopping = false;

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !blocks.empty(); });
            // Tested instead of `stopping`, so that blocks still queued at shutdown run first.
            if (blocks.empty())
                return;
            auto block = std::move(blocks.front());
            blocks.pop_front();
            lock.unlock();
            block();
            // Destroys the captures while the lock is free, since their destructors may call
            // `async` on this queue.
            block = nullptr;
            lock.lock();
        }
    }
};

ThreadSerialQueue::ThreadSerialQueue(std::string label)
    : label_(std::move(label)), state_(std::make_shared<State>()),
      worker_([state = state_] { state->work(); }) {}

ThreadSerialQueue::~ThreadSerialQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    // A thread cannot join itself, which would happen when a block drops the last hold on the
    // queue.
    if (worker_.get_id() == std::this_thread::get_id())
        worker_.detach();
    else
        worker_.join();
}

void ThreadSerialQueue::async(std::function<void()> block) {
    {
        std::lock_guard lock(state_->mutex);
        state_->blocks.push_back(std::move(block));
    }
    state_->wake.notify_one();
}

} // namespace zel::platform
