/*
 * Runs queued tasks one after another on a detached thread that the first task starts. That thread
 * and the object share `State` through a shared pointer, so the object may go while a task still
 * runs. `run` appends under the lock, `serve` takes from the front and runs off the lock, and
 * `close` either ends the loop or leaves it one last task.
 */
#include "PipelineThread.hpp"

#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace zel::platform::av {

struct PipelineThread::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool running = false;
    // No more tasks are taken; queued ones are dropped.
    bool closed = false;
    // Closed once the last task queued has run.
    bool closing = false;
    bool started = false;
};

namespace {

constexpr auto kDispatchInterval = std::chrono::milliseconds(10);

void serve(const std::shared_ptr<PipelineThread::State>& state) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    std::unique_lock lock(state->mutex);
    while (true) {
        // Wakes for a task or a close, or after 10 ms with neither, when the loop below serves the
        // thread's own main context instead.
        state->wake.wait_for(lock, kDispatchInterval,
                             [&] { return state->closed || !state->tasks.empty(); });
        if (state->closed)
            break;
        if (state->tasks.empty()) {
            lock.unlock();
            PipelineThread::dispatchPending();
            lock.lock();
            continue;
        }
        auto task = std::move(state->tasks.front());
        state->tasks.pop_front();
        state->running = true;
        lock.unlock();
        task();
        // What the task captured (the pipeline's reference among it) goes here, off the lock.
        task = nullptr;
        lock.lock();
        state->running = false;
        // If `close` queues a last task while another runs, the queue is not empty here after the
        // first, so the loop goes round once more and ends only after the last.
        if (state->closing && state->tasks.empty())
            state->closed = true;
    }
    lock.unlock();
    PipelineThread::dispatchPending();
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

} // namespace

void PipelineThread::dispatchPending() {
    GMainContext* context = g_main_context_get_thread_default();
    if (!context)
        return;
    while (g_main_context_iteration(context, FALSE)) {
    }
}

PipelineThread::PipelineThread() : state_(std::make_shared<State>()) {}

PipelineThread::~PipelineThread() {
    close();
}

void PipelineThread::run(Task task) {
    std::lock_guard lock(state_->mutex);
    if (state_->closed || state_->closing)
        return;
    state_->tasks.push_back(std::move(task));
    if (!state_->started) {
        state_->started = true;
        std::thread([state = state_] { serve(state); }).detach();
    }
    state_->wake.notify_one();
}

void PipelineThread::close(Task last) {
    // Declared before the lock so that it is destroyed after it: what the dropped tasks captured
    // is released with the mutex free.
    std::deque<Task> dropped;
    std::lock_guard lock(state_->mutex);
    if (state_->closed || state_->closing)
        return;
    dropped.swap(state_->tasks);
    if (!last) {
        state_->closed = true;
        state_->wake.notify_one();
        return;
    }
    state_->tasks.push_back(std::move(last));
    state_->closing = true;
    if (!state_->started) {
        state_->started = true;
        std::thread([state = state_] { serve(state); }).detach();
    }
    state_->wake.notify_one();
}

std::size_t PipelineThread::pendingTasks() const {
    std::lock_guard lock(state_->mutex);
    // A task under way has already left the queue, so it is counted through `running`.
    return state_->tasks.size() + (state_->running ? 1 : 0);
}

} // namespace zel::platform::av
