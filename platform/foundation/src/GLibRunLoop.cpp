/*
 * Runs posted blocks and timers on a GLib main context, either the host's or its own. Each one
 * becomes a GSource that is recorded in a set under a mutex until GLib frees it, so that the
 * destructor can take unfinished ones off a context that lives on. The loop is driven by the
 * calling thread, through run, iterate or runUntil, or by a thread of its own between startThread
 * and stopThread. Quitting is itself a posted block, so it takes effect only once the loop
 * dispatches it.
 */
#include "zel/platform/GLibRunLoop.hpp"

#include "ThreadSerialQueue.hpp"
#include "zel/platform/ThreadHandOff.hpp"
#include "zel/platform/Timer.hpp"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>

namespace zel::platform {

struct GLibRunLoop::Impl {
    GMainContext* context = nullptr;
    std::mutex mutex;
    GMainLoop* running = nullptr;
    // Sources not yet freed by GLib. The set holds no references; freeClosure and finalizeTimer
    // remove the entries.
    std::set<GSource*> sources;
    std::thread thread;
    // The thread that last drove the loop, or the creating thread until then.
    std::atomic<std::thread::id> owner{std::this_thread::get_id()};

    struct Closure {
        Impl* impl;
        GSource* source = nullptr;
        Block block;
    };

    // `base` must come first, because GLib hands back a GSource* that is cast to this type. GLib
    // allocates the memory without running constructors, so the shared_ptr lives on the heap and
    // finalizeTimer deletes it.
    struct TimerSource {
        GSource base;
        Impl* impl;
        std::shared_ptr<Timer>* timer;
    };

    void track(GSource* source) {
        std::lock_guard lock(mutex);
        sources.insert(source);
    }
    void untrack(GSource* source) {
        std::lock_guard lock(mutex);
        sources.erase(source);
    }

    static gboolean runClosure(gpointer data) {
        auto* closure = static_cast<Closure*>(data);
        ZEL_HAND_OFF_ACQUIRE(closure);
        // Moved into a local, the block and what it captures are released when this function
        // returns, before GLib frees the closure.
        Block block = std::move(closure->block);
        closure->block = nullptr;
        if (block)
            block();
        return G_SOURCE_REMOVE;
    }

    static void freeClosure(gpointer data) {
        auto* closure = static_cast<Closure*>(data);
        // A source destroyed before it ran is freed wherever it was destroyed.
        ZEL_HAND_OFF_ACQUIRE(closure);
        closure->impl->untrack(closure->source);
        delete closure;
    }

    void attachClosure(GSource* source, Block block) {
        auto* closure = new Closure{this, source, std::move(block)};
        g_source_set_callback(source, &Impl::runClosure, closure, &Impl::freeClosure);
        // Must precede the attach: another thread may run and free the source at once, and
        // tracking it afterwards would leave a dangling pointer in the set.
        track(source);
        // The block was made on the posting thread; GLib's context lock, which orders it
        // before the dispatch, is invisible to ThreadSanitizer.
        ZEL_HAND_OFF_RELEASE(closure);
        g_source_attach(source, context);
        // The context now holds its own reference, so dropping ours lets the source die when it is
        // removed.
        g_source_unref(source);
    }

    static gboolean dispatchTimer(GSource* source, GSourceFunc, gpointer) {
        auto* timerSource = reinterpret_cast<TimerSource*>(source);
        ZEL_HAND_OFF_ACQUIRE(timerSource);
        // This copy keeps the timer alive through its own action.
        std::shared_ptr<Timer> timer = *timerSource->timer;
        timer->fire();
        // Validity is checked after firing, so an action can stop its own timer. A timer made
        // invalid elsewhere keeps its source until it next falls due.
        if (!timer->repeats() || !timer->isValid())
            return G_SOURCE_REMOVE;
        // Next due time follows the previous one, so a late firing does not shift the period.
        gint64 step = static_cast<gint64>(std::max(timer->interval(), 1e-3) * 1e6);
        gint64 next = g_source_get_ready_time(source) + step;
        gint64 now = g_source_get_time(source);
        // Skips missed periods but keeps the rhythm. With a step of 20000, a due time of 100000
        // and now at 175000, next becomes 160000: one late firing, then 180000.
        while (next <= now - step)
            next += step;
        g_source_set_ready_time(source, next);
        return G_SOURCE_CONTINUE;
    }

    static void finalizeTimer(GSource* source) {
        auto* timerSource = reinterpret_cast<TimerSource*>(source);
        ZEL_HAND_OFF_ACQUIRE(timerSource);
        timerSource->impl->untrack(source);
        delete timerSource->timer;
        timerSource->timer = nullptr;
    }

    static GSourceFuncs timerFuncs;
};

// With no prepare or check function, the ready time alone decides when a timer is dispatched.
GSourceFuncs GLibRunLoop::Impl::timerFuncs = {
    nullptr, nullptr, &Impl::dispatchTimer, &Impl::finalizeTimer, nullptr, nullptr};

std::shared_ptr<GLibRunLoop> GLibRunLoop::create(GMainContext* context) {
    return std::shared_ptr<GLibRunLoop>(new GLibRunLoop(context));
}

GLibRunLoop::GLibRunLoop(GMainContext* context) : impl_(std::make_unique<Impl>()) {
    // Either way one reference is owned here, and the destructor gives it back.
    impl_->context = context ? g_main_context_ref(context) : g_main_context_new();
}

GLibRunLoop::~GLibRunLoop() {
    stopThread();
    std::set<GSource*> remaining;
    {
        std::lock_guard lock(impl_->mutex);
        // Destroying a source leads to untrack, which locks the mutex and changes the set. Working
        // on a copy with the lock released avoids a deadlock and a broken iteration.
        remaining = impl_->sources;
    }
    // A host's context outlives us: take our sources (and what they hold) off it.
    for (GSource* source : remaining)
        g_source_destroy(source);
    g_main_context_unref(impl_->context);
}

void GLibRunLoop::post(Block block) {
    GSource* source = g_idle_source_new();
    // Idle sources default to a lower priority; at this one, timeouts and timers cannot starve
    // posted blocks.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    impl_->attachClosure(source, std::move(block));
}

void GLibRunLoop::postAfter(double seconds, Block block) {
    // Rounds to the nearest millisecond, so 0.0016 s becomes 2 ms. A negative delay counts as
    // zero.
    auto ms = static_cast<guint>(std::max(0.0, seconds) * 1000.0 + 0.5);
    impl_->attachClosure(g_timeout_source_new(ms), std::move(block));
}

std::shared_ptr<Timer> GLibRunLoop::scheduleTimer(double interval, bool repeats,
                                                  std::function<void(Timer&)> action) {
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(action));
    GSource* source = g_source_new(&Impl::timerFuncs, sizeof(Impl::TimerSource));
    auto* timerSource = reinterpret_cast<Impl::TimerSource*>(source);
    timerSource->impl = impl_.get();
    // The source shares ownership, so the timer goes on firing even if the caller drops the
    // returned pointer.
    timerSource->timer = new std::shared_ptr<Timer>(timer);
    g_source_set_ready_time(source, g_get_monotonic_time() +
                                        static_cast<gint64>(std::max(0.0, interval) * 1e6));
    impl_->track(source);
    ZEL_HAND_OFF_RELEASE(timerSource);
    g_source_attach(source, impl_->context);
    g_source_unref(source);
    return timer;
}

// Wall-clock seconds since 1970. Timers use the monotonic clock, so setting the system time moves
// this value but not their due times.
double GLibRunLoop::now() const {
    return static_cast<double>(g_get_real_time()) / 1e6;
}

bool GLibRunLoop::isLoopThread() const {
    return g_main_context_is_owner(impl_->context) ||
           impl_->owner.load() == std::this_thread::get_id();
}

std::shared_ptr<SerialQueue> GLibRunLoop::makeSerialQueue(std::string label) {
    return std::make_shared<ThreadSerialQueue>(std::move(label));
}

GMainContext* GLibRunLoop::context() const {
    return impl_->context;
}

std::size_t GLibRunLoop::pendingCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sources.size();
}

void GLibRunLoop::run() {
    GMainLoop* loop = g_main_loop_new(impl_->context, FALSE);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->running = loop;
    }
    impl_->owner = std::this_thread::get_id();
    // Asynchronous GLib work started on this thread now reports back to this context.
    g_main_context_push_thread_default(impl_->context);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(impl_->context);
    {
        // Cleared before the loop is released, so a quit block dispatched later finds null, not a
        // freed loop.
        std::lock_guard lock(impl_->mutex);
        impl_->running = nullptr;
    }
    g_main_loop_unref(loop);
}

bool GLibRunLoop::iterate(bool mayBlock) {
    impl_->owner = std::this_thread::get_id();
    return g_main_context_iteration(impl_->context, mayBlock ? TRUE : FALSE);
}

bool GLibRunLoop::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(realTimeoutSeconds));
    // The tick keeps the loop waking up so that `done` is asked again.
    auto tick = scheduleTimer(0.02, true, [](Timer&) {});
    // Each pass may block until a source is ready, so the timeout can be overrun by about one
    // tick, or longer if a block is slow.
    while (!done() && std::chrono::steady_clock::now() < deadline)
        iterate(true);
    tick->invalidate();
    // Asked once more, so a condition met during the last pass still counts as success.
    return done();
}

// Does nothing if no loop is running; the request is not kept for a later run.
void GLibRunLoop::quit() {
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->running)
            return;
    }
    // Quitting from inside the loop cannot be lost to a run that has not begun yet.
    Impl* impl = impl_.get();
    post([impl] {
        // Looked up again under the lock, since the loop may have ended after the block was
        // posted.
        std::lock_guard lock(impl->mutex);
        if (impl->running)
            g_main_loop_quit(impl->running);
    });
}

void GLibRunLoop::startThread() {
    if (impl_->thread.joinable())
        return;
    std::atomic<bool> started{false};
    impl_->thread = std::thread([this, &started] {
        GMainLoop* loop = g_main_loop_new(impl_->context, FALSE);
        {
            std::lock_guard lock(impl_->mutex);
            impl_->running = loop;
        }
        impl_->owner = std::this_thread::get_id();
        started = true;
        started.notify_one();
        g_main_context_push_thread_default(impl_->context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(impl_->context);
        {
            std::lock_guard lock(impl_->mutex);
            impl_->running = nullptr;
        }
        g_main_loop_unref(loop);
    });
    // On return, `running` and `owner` are set, so a stopThread that follows at once finds a loop
    // to quit.
    started.wait(false);
}

void GLibRunLoop::stopThread() {
    if (!impl_->thread.joinable())
        return;
    // If the loop has already ended, this does nothing and the join only collects the finished
    // thread, after which startThread can be used again.
    quit();
    impl_->thread.join();
}

} // namespace zel::platform
