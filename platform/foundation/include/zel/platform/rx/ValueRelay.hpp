#pragma once

#include "zel/platform/rx/PublishSubject.hpp"

namespace zel::platform::rx {

/// Holds a current value and replays it to each new subscriber before later values. It never
/// fails or completes; observers are notified on the thread that assigns the value.
template <class T> class ValueRelay {
public:
    explicit ValueRelay(T initial) : state_(std::make_shared<State>(std::move(initial))) {}

    T value() const {
        std::lock_guard lock(state_->mutex);
        return state_->value;
    }

    void accept(T value) const {
        {
            std::lock_guard lock(state_->mutex);
            state_->value = value;
        }
        state_->observers.next(value);
    }

    Observable<T> asObservable() const {
        std::weak_ptr<State> weak = state_;
        return Observable<T>([weak](Observer<T> observer) -> DisposablePtr {
            auto state = weak.lock();
            if (!state)
                return emptyDisposable();
            std::uint64_t id;
            T current = [&] {
                std::lock_guard lock(state->mutex);
                id = state->observers.add(observer);
                return state->value;
            }();
            observer.next(current);
            return makeDisposable([weak, id] {
                if (auto state = weak.lock())
                    state->observers.remove(id);
            });
        });
    }

    std::size_t observerCount() const { return state_->observers.size(); }

private:
    struct State {
        explicit State(T initial) : value(std::move(initial)) {}
        mutable std::mutex mutex;
        T value;
        detail::ObserverList<T> observers;
    };

    std::shared_ptr<State> state_;
};

} // namespace zel::platform::rx
