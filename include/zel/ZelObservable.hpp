#pragma once

#include "zel/ObserverToken.hpp"
#include "zel/WeakSet.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace zel {

/// Observers held weakly by the observed object. Notifiers read `observers()` once and call
/// each element: the snapshot keeps every observer alive for the loop, and changes made
/// during the loop apply from the next notification on. No observer is called under a lock.
template <class Observer> class ZelObservable {
public:
    virtual ~ZelObservable() = default;

    /// The live observers at this moment.
    std::vector<std::shared_ptr<Observer>> observers() const {
        auto state = observerState();
        std::lock_guard lock(state->mutex);
        return state->set.allObjects();
    }

    /// Adding an observer twice keeps one registration; either token removes it.
    ObserverToken add(const std::shared_ptr<Observer>& observer) {
        auto state = observerState();
        WeakReference<Observer> reference(observer);
        {
            std::lock_guard lock(state->mutex);
            state->set.add(reference);
        }
        std::weak_ptr<State> weakState = state;
        return ObserverToken(
            [weakState, reference] {
                if (auto state = weakState.lock()) {
                    std::lock_guard lock(state->mutex);
                    state->set.remove(reference);
                }
            },
            platform::Uuid::random());
    }

    void remove(const std::shared_ptr<Observer>& observer) {
        auto state = observerState();
        std::lock_guard lock(state->mutex);
        state->set.remove(observer);
    }

    /// Entries held, dead observers included (they stay until removed).
    std::size_t observerEntryCount() const {
        auto state = observerState();
        std::lock_guard lock(state->mutex);
        return state->set.count();
    }

private:
    struct State {
        std::mutex mutex;
        WeakSet<Observer> set;
    };

    /// The set is made on first use, under the object's recursive lock, so two threads that
    /// touch a fresh observable still share one set.
    std::shared_ptr<State> observerState() const {
        std::lock_guard lock(creationLock_);
        if (!state_)
            state_ = std::make_shared<State>();
        return state_;
    }

    mutable std::recursive_mutex creationLock_;
    mutable std::shared_ptr<State> state_;
};

} // namespace zel
