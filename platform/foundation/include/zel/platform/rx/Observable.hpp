/*
 * Builds lazily subscribed push streams around a stored subscribe function: chaining operators
 * runs nothing until `subscribe` calls that function. Operators go through `lift`, which puts a
 * `Sink` stage between the observer below and the source above; only `take(0)` bypasses it. Values
 * travel down through the stage observers, while disposal travels up from sink to sink through the
 * upstream handles. An error or completion that reaches the final subscriber disposes its sink,
 * which releases the stages above. Operator state such as counters is made inside the stage, so
 * two subscriptions of one stream do not share it.
 */
#pragma once

#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/rx/Scheduler.hpp"

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace zel::platform::rx {

// Three optional callbacks; an empty one is skipped, so an error without `onError` goes
// unreported. Copies are made freely between stages and share what the callbacks hold by shared
// pointer, which is how operator state survives copying.
template <class T> struct Observer {
    std::function<void(const T&)> onNext;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onCompleted;

    void next(const T& value) const {
        if (onNext)
            onNext(value);
    }
    void error(std::exception_ptr e) const {
        if (onError)
            onError(std::move(e));
    }
    void completed() const {
        if (onCompleted)
            onCompleted();
    }
};

/// The subscription of one operator stage: once disposed no event passes it, and the
/// upstream subscription is disposed with it, also when it arrives after the disposal.
class Sink final : public Disposable {
public:
    // Stores the handle for a later `dispose` or, when the sink is already disposed, disposes it
    // at once. The second case arises when a source finishes inside its subscribe function, before
    // it has returned its handle. Meant to be called once: a second handle would replace the first
    // without disposing it.
    void setUpstream(DisposablePtr upstream) {
        if (!upstream)
            return;
        {
            std::lock_guard lock(mutex_);
            if (!disposed_) {
                upstream_ = std::move(upstream);
                return;
            }
        }
        // Runs with the lock released, because the upstream's disposal may call back into this
        // sink and the mutex is not recursive.
        upstream->dispose();
    }
    void dispose() override {
        DisposablePtr upstream;
        {
            std::lock_guard lock(mutex_);
            if (disposed_)
                return;
            disposed_ = true;
            // Moving the handle out under the lock also drops the sink's reference to the
            // upstream, so a disposed sink does not keep the source's resources alive.
            upstream = std::move(upstream_);
        }
        if (upstream)
            upstream->dispose();
    }
    bool isDisposed() const override { return disposed_; }

private:
    std::mutex mutex_;
    // Atomic because events read it through `isDisposed` without taking the mutex.
    std::atomic<bool> disposed_{false};
    DisposablePtr upstream_;
};

/// A stream of values that ends with at most one error or completion.
template <class T> class Observable {
public:
    using Element = T;
    using SubscribeFn = std::function<DisposablePtr(Observer<T>)>;

    explicit Observable(SubscribeFn subscribe) : subscribe_(std::move(subscribe)) {}
    static Observable create(SubscribeFn subscribe) { return Observable(std::move(subscribe)); }

    /// The observer sees nothing after its subscription is disposed, nor after an error or
    /// completion. The source holds the subscription until then: dropping the returned
    /// handle does not end it.
    DisposablePtr subscribe(Observer<T> observer) const {
        // Shared by the three callbacks and the returned handle, so the sink lives as long as the
        // source keeps the observer.
        auto sink = std::make_shared<Sink>();
        Observer<T> guarded{[sink, observer](const T& value) {
                                if (!sink->isDisposed())
                                    observer.next(value);
                            },
                            [sink, observer](std::exception_ptr e) {
                                if (sink->isDisposed())
                                    return;
                                // Disposed before the observer hears the error, so an event raised
                                // from inside the callback is already blocked, and the upstream is
                                // released even if the callback throws.
                                sink->dispose();
                                observer.error(std::move(e));
                            },
                            [sink, observer] {
                                if (sink->isDisposed())
                                    return;
                                sink->dispose();
                                observer.completed();
                            }};
        sink->setUpstream(subscribe_(std::move(guarded)));
        return sink;
    }

    DisposablePtr subscribe(std::function<void(const T&)> onNext,
                            std::function<void(std::exception_ptr)> onError = {},
                            std::function<void()> onCompleted = {}) const {
        return subscribe(
            Observer<T>{std::move(onNext), std::move(onError), std::move(onCompleted)});
    }

    // An exception thrown by `transform` is not turned into an error event; it propagates to
    // whoever sent the value. `U` is decayed, so a transform that returns a reference still gives
    // a stream of plain values.
    template <class F> auto map(F transform) const {
        using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
        return lift<U>([transform](Observer<U> down, const SinkPtr&) {
            return Observer<T>{[transform, down](const T& v) { down.next(transform(v)); },
                               down.onError, down.onCompleted};
        });
    }

    Observable filter(std::function<bool(const T&)> predicate) const {
        return lift<T>([predicate](Observer<T> down, const SinkPtr&) {
            return Observer<T>{[predicate, down](const T& v) {
                                   if (predicate(v))
                                       down.next(v);
                               },
                               down.onError, down.onCompleted};
        });
    }

    Observable skip(std::size_t count) const {
        return lift<T>([count](Observer<T> down, const SinkPtr&) {
            // Made per subscription and shared by copies of the observer. With `count` 2 and
            // values a, b, c, `seen` goes to 1 and 2 while a and b are dropped, then c passes and
            // the counter stays at 2.
            auto seen = std::make_shared<std::size_t>(0);
            return Observer<T>{[count, seen, down](const T& v) {
                                   if (*seen >= count)
                                       down.next(v);
                                   else
                                       ++*seen;
                               },
                               down.onError, down.onCompleted};
        });
    }

    /// Passes the first `count` values, then completes and ends the upstream subscription.
    Observable take(std::size_t count) const {
        // Zero is handled apart because the stage below completes only on the value that brings
        // its counter down to zero, which could not happen here. The source is not subscribed at
        // all.
        if (count == 0)
            return Observable([](Observer<T> observer) {
                observer.completed();
                return emptyDisposable();
            });
        return lift<T>([count](Observer<T> down, const SinkPtr& stage) {
            auto left = std::make_shared<std::size_t>(count);
            std::weak_ptr<Sink> weakStage = stage;
            return Observer<T>{[left, down, weakStage](const T& v) {
                                   if (*left == 0)
                                       return;
                                   // Counted before delivery, so a value sent from inside
                                   // `down.next` sees the reduced count. With `count` 2, the first
                                   // value leaves 1; the second leaves 0, is delivered, and is
                                   // followed by completion.
                                   --*left;
                                   down.next(v);
                                   if (*left == 0) {
                                       down.completed();
                                       // Needed when the source emits while it is being
                                       // subscribed: the sink below has no upstream handle yet, so
                                       // its disposal cannot reach this stage. Disposing here
                                       // closes the gate at once, and the source's handle is
                                       // disposed when it arrives.
                                       if (auto sink = weakStage.lock())
                                           sink->dispose();
                                   }
                               },
                               down.onError, down.onCompleted};
        });
    }

    /// Emits each accumulated value, starting from `seed` folded with the first element.
    template <class A, class F> Observable<A> scan(A seed, F accumulate) const {
        // The seed itself is not emitted: with seed 10 and addition, the values 1 and 2 give 11
        // and 13. The state is copied from the seed for each subscription, so a second subscriber
        // starts from 10 again.
        return lift<A>([seed, accumulate](Observer<A> down, const SinkPtr&) {
            auto state = std::make_shared<A>(seed);
            return Observer<T>{[state, accumulate, down](const T& v) {
                                   *state = accumulate(*state, v);
                                   down.next(*state);
                               },
                               down.onError, down.onCompleted};
        });
    }

    // Compares with the last value passed on, using `==`, so 1, 1, 2, 1 comes out as 1, 2, 1. The
    // first value passes because `last` starts empty. A new value is stored before delivery, so
    // the same value sent again from inside the callback is dropped.
    Observable distinctUntilChanged() const {
        return lift<T>([](Observer<T> down, const SinkPtr&) {
            auto last = std::make_shared<std::optional<T>>();
            return Observer<T>{[last, down](const T& v) {
                                   if (*last && **last == v)
                                       return;
                                   *last = v;
                                   down.next(v);
                               },
                               down.onError, down.onCompleted};
        });
    }

    /// Delivers every event through `scheduler`, in order; nothing is delivered once the
    /// subscription is disposed, not even events already queued.
    Observable observeOn(SchedulerPtr scheduler) const {
        return lift<T>([scheduler](Observer<T> down, const SinkPtr& stage) {
            std::weak_ptr<Sink> weak = stage;
            // Evaluated when the queued work runs, not when it is queued, so a disposal in between
            // still stops the event. A stage that no longer exists counts as disposed.
            auto live = [weak] {
                auto sink = weak.lock();
                return sink && !sink->isDisposed();
            };
            return Observer<T>{[scheduler, down, live](const T& v) {
                                   // The value is copied into the work, since the reference need
                                   // not outlive this call.
                                   scheduler->schedule([down, v, live] {
                                       if (live())
                                           down.next(v);
                                   });
                               },
                               [scheduler, down, live](std::exception_ptr e) {
                                   scheduler->schedule([down, e, live] {
                                       if (live())
                                           down.error(e);
                                   });
                               },
                               [scheduler, down, live] {
                                   scheduler->schedule([down, live] {
                                       if (live())
                                           down.completed();
                                   });
                               }};
        });
    }

private:
    using SinkPtr = std::shared_ptr<Sink>;

    /// Builds an operator stage: `makeUpstream` turns the downstream observer into the
    /// observer of this stream. The stage's sink is held by the observer handed upstream and
    /// gates every event, so that nothing passes after disposal.
    template <class U, class Make> Observable<U> lift(Make makeUpstream) const {
        // Copied so that the new stream does not depend on this object, which is often a temporary
        // in a chain of operators.
        auto subscribe = subscribe_;
        return Observable<U>([subscribe, makeUpstream](Observer<U> down) -> DisposablePtr {
            auto sink = std::make_shared<Sink>();
            Observer<T> up = makeUpstream(std::move(down), sink);
            // The gate only checks the sink; it does not dispose it on a terminal event. That
            // comes from below, when the final subscriber's sink is disposed and passes the
            // disposal up the chain.
            Observer<T> gated{[up, sink](const T& v) {
                                  if (!sink->isDisposed())
                                      up.next(v);
                              },
                              [up, sink](std::exception_ptr e) {
                                  if (!sink->isDisposed())
                                      up.error(std::move(e));
                              },
                              [up, sink] {
                                  if (!sink->isDisposed())
                                      up.completed();
                              }};
            // Links this stage to the one above. The sink returned next becomes the upstream of
            // the stage or subscriber below, which completes the path that disposal takes.
            sink->setUpstream(subscribe(std::move(gated)));
            return sink;
        });
    }

    template <class> friend class Observable;
    // Run once for each subscription, so its side effects repeat. It may return null when there is
    // nothing to dispose.
    SubscribeFn subscribe_;
};

} // namespace zel::platform::rx
