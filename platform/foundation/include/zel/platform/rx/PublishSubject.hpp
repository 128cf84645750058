/*
 * Multicasts events to the current subscribers without replaying past values. Copies of a subject
 * share one `State`, while the streams and disposal handles made from it refer to it weakly and do
 * not keep it alive. Sending copies the observer list under a lock and calls the observers without
 * that lock, so their callbacks may subscribe or dispose meanwhile. The first error or completion
 * wins in `stop`; after it the list is emptied and further values are dropped.
 */
#pragma once

#include "zel/platform/rx/Observable.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace zel::platform::rx {

namespace detail {

/// The observer list of a subject. Events go to a snapshot of the observers, outside the
/// lock, on the sender's thread; an observer removed during delivery receives nothing more.
template <class T> class ObserverList {
public:
    struct Entry {
        Observer<T> observer;
        // Shared between the list and the snapshots already taken: clearing it lets a delivery in
        // progress skip an observer removed after the snapshot.
        std::atomic<bool> active{true};
    };
    using EntryPtr = std::shared_ptr<Entry>;

    std::uint64_t add(Observer<T> observer, EntryPtr* added = nullptr) {
        auto entry = std::make_shared<Entry>();
        entry->observer = std::move(observer);
        std::lock_guard lock(mutex_);
        // Ids only grow and the map is ordered by id, so observers are called in the order they
        // subscribed.
        auto id = nextId_++;
        entries_.emplace(id, entry);
        if (added)
            *added = entry;
        return id;
    }

    void remove(std::uint64_t id) {
        // Declared outside the locked block so that the observer, and whatever its callbacks hold,
        // is not destroyed under the lock.
        EntryPtr entry;
        {
            std::lock_guard lock(mutex_);
            auto found = entries_.find(id);
            if (found == entries_.end())
                return;
            entry = std::move(found->second);
            entries_.erase(found);
        }
        entry->active = false;
    }

    std::vector<EntryPtr> snapshot() const {
        std::lock_guard lock(mutex_);
        std::vector<EntryPtr> result;
        result.reserve(entries_.size());
        for (const auto& [id, entry] : entries_)
            result.push_back(entry);
        return result;
    }

    std::vector<EntryPtr> takeAll() {
        std::lock_guard lock(mutex_);
        std::vector<EntryPtr> result;
        for (auto& [id, entry] : entries_)
            result.push_back(std::move(entry));
        entries_.clear();
        return result;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

    void next(const T& value) const {
        for (const auto& entry : snapshot())
            if (entry->active)
                entry->observer.next(value);
    }

private:
    mutable std::mutex mutex_;
    std::map<std::uint64_t, EntryPtr> entries_;
    std::uint64_t nextId_ = 0;
};

} // namespace detail

/// Sends each event to the observers subscribed at that moment. After an error or completion
/// new subscribers receive that terminal event at once.
template <class T> class PublishSubject {
public:
    PublishSubject() : state_(std::make_shared<State>()) {}

    void onNext(const T& value) const {
        if (state_->stopped)
            return;
        state_->observers.next(value);
    }

    void onError(std::exception_ptr error) const {
        if (!stop(error))
            return;
        // Taking the entries out releases the observers after this last event. The `exchange`
        // limits an entry to one terminal event and makes an `onNext` still walking its snapshot
        // skip it.
        for (const auto& entry : state_->observers.takeAll())
            if (entry->active.exchange(false))
                entry->observer.error(error);
    }

    void onCompleted() const {
        if (!stop(nullptr))
            return;
        for (const auto& entry : state_->observers.takeAll())
            if (entry->active.exchange(false))
                entry->observer.completed();
    }

    Observable<T> asObservable() const {
        std::weak_ptr<State> weak = state_;
        return Observable<T>([weak](Observer<T> observer) -> DisposablePtr {
            // Once the subject is gone, a new subscriber receives no event at all, not even a
            // completion.
            auto state = weak.lock();
            if (!state)
                return emptyDisposable();
            {
                // `stop` writes `stopped` and `error` under this same mutex, so the two are read
                // as a matching pair.
                std::lock_guard lock(state->mutex);
                if (state->stopped) {
                    auto error = state->error;
                    if (error)
                        observer.error(error);
                    else
                        observer.completed();
                    return emptyDisposable();
                }
            }
            auto id = state->observers.add(std::move(observer));
            return makeDisposable([weak, id] {
                if (auto state = weak.lock())
                    state->observers.remove(id);
            });
        });
    }

    // Turns false after an error or completion too, because the list is emptied then.
    bool hasObservers() const { return state_->observers.size() > 0; }

private:
    struct State {
        std::mutex mutex;
        std::atomic<bool> stopped{false};
        std::exception_ptr error;
        detail::ObserverList<T> observers;
    };

    // Returns true for the first terminal event only, and the callers deliver nothing otherwise.
    // `onCompleted` passes null, so a stored null error is what tells a late subscriber of
    // completion.
    bool stop(std::exception_ptr error) const {
        std::lock_guard lock(state_->mutex);
        if (state_->stopped)
            return false;
        state_->stopped = true;
        state_->error = std::move(error);
        return true;
    }

    std::shared_ptr<State> state_;
};

} // namespace zel::platform::rx
