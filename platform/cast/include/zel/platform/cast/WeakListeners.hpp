#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace zel::platform::cast {

/// The listener lists of the cast library: listeners are held weakly, a listener added twice
/// stays once, and a notification walks a snapshot of the live ones in the order they were
/// added, so that a listener may add or remove listeners while it is called. Main loop only.
template <class Listener> class WeakListeners {
public:
    void add(const std::shared_ptr<Listener>& listener) {
        if (!listener)
            return;
        remove(listener.get());
        entries_.push_back({listener.get(), listener});
    }

    /// By identity, so that a listener can leave from its destructor.
    void remove(const Listener* listener) {
        std::erase_if(entries_,
                      [&](const Entry& e) { return e.raw == listener || e.weak.expired(); });
    }

    bool contains(const Listener* listener) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.raw == listener && !e.weak.expired(); });
    }

    std::vector<std::shared_ptr<Listener>> snapshot() {
        std::erase_if(entries_, [](const Entry& e) { return e.weak.expired(); });
        std::vector<std::shared_ptr<Listener>> live;
        live.reserve(entries_.size());
        for (const auto& entry : entries_)
            if (auto listener = entry.weak.lock())
                live.push_back(std::move(listener));
        return live;
    }

    template <class Call> void notify(Call&& call) {
        for (const auto& listener : snapshot())
            call(*listener);
    }

    std::size_t liveCount() const {
        return static_cast<std::size_t>(std::count_if(
            entries_.begin(), entries_.end(), [](const Entry& e) { return !e.weak.expired(); }));
    }

private:
    struct Entry {
        const Listener* raw;
        std::weak_ptr<Listener> weak;
    };
    std::vector<Entry> entries_;
};

} // namespace zel::platform::cast
