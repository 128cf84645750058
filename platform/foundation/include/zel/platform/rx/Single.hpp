/*
 * Runs one-shot operations lazily: a `Single` stores a subscribe function, and `subscribe` calls
 * it with an observer that takes the first result and ignores the rest. Copies of a
 * `SingleObserver` share one state, whose `done` flag decides between success, error and
 * cancellation. Operators wrap the stored function in a new one and pass results down through
 * nested observers. Disposal marks the handle, cancels the observer so that its callbacks are
 * dropped, then disposes the upstream operation.
 */
#pragma once

#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/rx/Scheduler.hpp"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace zel::platform::rx {

/// Receives exactly one success or one error; later calls are ignored.
template <class T> class SingleObserver {
public:
    SingleObserver(std::function<void(const T&)> onSuccess,
                   std::function<void(std::exception_ptr)> onError)
        : state_(std::make_shared<State>(std::move(onSuccess), std::move(onError))) {}

    void success(const T& value) const {
        // The exchange is atomic, so when several threads finish at once only the first gets past
        // this line.
        if (state_->done.exchange(true))
            return;
        // Moving this callback out and clearing the other frees what they capture when the call
        // ends, even while the source still holds a copy of the observer.
        auto onSuccess = std::move(state_->onSuccess);
        state_->onError = nullptr;
        if (onSuccess)
            onSuccess(value);
    }
    void error(std::exception_ptr e) const {
        if (state_->done.exchange(true))
            return;
        auto onError = std::move(state_->onError);
        state_->onSuccess = nullptr;
        if (onError)
            onError(std::move(e));
    }
    // Also true after cancellation, so it does not prove that a result was delivered.
    bool isDone() const { return state_->done; }

    /// Ends the observer without a result, dropping both callbacks and what they hold, so that
    /// an operation still running keeps nothing of its subscriber alive. Holds the observer
    /// weakly: the returned action never keeps it alive itself.
    std::function<void()> canceller() const {
        return [weak = std::weak_ptr<State>(state_)] {
            auto state = weak.lock();
            if (!state || state->done.exchange(true))
                return;
            // The callbacks move into locals, so what they capture is destroyed only after both
            // members have been reset.
            auto onSuccess = std::move(state->onSuccess);
            auto onError = std::move(state->onError);
            state->onSuccess = nullptr;
            state->onError = nullptr;
        };
    }

private:
    struct State {
        State(std::function<void(const T&)> s, std::function<void(std::exception_ptr)> e)
            : onSuccess(std::move(s)), onError(std::move(e)) {}
        std::atomic<bool> done{false};
        std::function<void(const T&)> onSuccess;
        std::function<void(std::exception_ptr)> onError;
    };
    std::shared_ptr<State> state_;
};

/// A one-shot asynchronous operation that yields one value or one error. Nothing starts
/// until it is subscribed; each subscription starts it anew.
template <class T> class Single {
public:
    using Element = T;
    using SubscribeFn = std::function<DisposablePtr(SingleObserver<T>)>;

    explicit Single(SubscribeFn subscribe) : subscribe_(std::move(subscribe)) {}
    static Single create(SubscribeFn subscribe) { return Single(std::move(subscribe)); }

    // The value is delivered on the subscriber's thread before the subscribe function returns, so
    // a callback can run before the caller has its handle.
    static Single just(T value) {
        return Single([value](SingleObserver<T> observer) {
            observer.success(value);
            return emptyDisposable();
        });
    }
    static Single error(std::exception_ptr e) {
        return Single([e](SingleObserver<T> observer) {
            observer.error(e);
            return emptyDisposable();
        });
    }

    /// After disposal neither callback runs, and neither is held any longer.
    DisposablePtr subscribe(std::function<void(const T&)> onSuccess,
                            std::function<void(std::exception_ptr)> onError = {}) const {
        // Carries no action: it is the flag that `live` reads. The flag still stops a callback
        // that `success` or `error` has already moved out of the state but not yet run, where
        // cancelling comes too late.
        auto handle = std::make_shared<ActionDisposable>(nullptr);
        auto live = [handle] { return !handle->isDisposed(); };
        SingleObserver<T> observer(
            [live, onSuccess = std::move(onSuccess)](const T& v) {
                if (live() && onSuccess)
                    onSuccess(v);
            },
            [live, onError = std::move(onError)](std::exception_ptr e) {
                if (live() && onError)
                    onError(std::move(e));
            });
        auto upstream = subscribe_(observer);
        // True when the source answered inside `subscribe_`, as `just` does. Nothing is left to
        // cancel, so the plain handle is enough.
        if (observer.isDone())
            return handle;
        return makeDisposable([handle, upstream, cancel = observer.canceller()] {
            // The flag and the cancellation come first, so a result that the upstream produces
            // while being disposed is ignored.
            handle->dispose();
            cancel();
            if (upstream)
                upstream->dispose();
        });
    }

    template <class F> auto map(F transform) const {
        using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
        auto subscribe = subscribe_;
        return Single<U>([subscribe, transform](SingleObserver<U> down) {
            return subscribe(SingleObserver<T>(
                [down, transform](const T& v) {
                    // A throwing `transform` becomes an error for the subscriber. The `try` also
                    // covers the callbacks below it: `down` is already done by then, so
                    // `down.error` does nothing and their exception stops here.
                    try {
                        down.success(transform(v));
                    } catch (...) {
                        down.error(std::current_exception());
                    }
                },
                [down](std::exception_ptr e) { down.error(std::move(e)); }));
        });
    }

    /// `next` returns the Single to continue with.
    template <class F> auto flatMap(F next) const {
        using Inner = std::decay_t<std::invoke_result_t<F&, const T&>>;
        using U = typename Inner::Element;
        auto subscribe = subscribe_;
        return Single<U>([subscribe, next](SingleObserver<U> down) -> DisposablePtr {
            // Holds the second operation's subscription, which may start before `outer` has even
            // been assigned. The success callback and the returned disposable share the bag, and
            // it disposes its content when its last holder goes, so the handle has to be kept
            // while the second operation runs. It is the locking kind because the first result may
            // arrive on another thread than the disposal.
            auto inner = std::make_shared<SyncDisposeBag>();
            auto outer = subscribe(SingleObserver<T>(
                [down, next, inner](const T& v) {
                    try {
                        inner->insert(next(v).subscribe(
                            [down](const U& u) { down.success(u); },
                            [down](std::exception_ptr e) { down.error(std::move(e)); }));
                    } catch (...) {
                        // Reached when `next` throws instead of returning a Single, so the
                        // subscriber still gets an answer.
                        down.error(std::current_exception());
                    }
                },
                [down](std::exception_ptr e) { down.error(std::move(e)); }));
            return makeDisposable([outer, inner] {
                if (outer)
                    outer->dispose();
                inner->disposeAll();
            });
        });
    }

    Single observeOn(SchedulerPtr scheduler) const {
        auto subscribe = subscribe_;
        return Single([subscribe, scheduler](SingleObserver<T> down) {
            return subscribe(SingleObserver<T>(
                [down, scheduler](const T& v) {
                    // The value is copied because the work may run after this call has returned.
                    // Disposal needs no check here: it takes effect further down, where the
                    // cancelled observer ignores the result.
                    scheduler->schedule([down, v] { down.success(v); });
                },
                [down, scheduler](std::exception_ptr e) {
                    scheduler->schedule([down, e] { down.error(e); });
                }));
        });
    }

private:
    SubscribeFn subscribe_;
};

} // namespace zel::platform::rx
