#pragma once

#include "zel/WeakReference.hpp"

#include <algorithm>
#include <vector>

namespace zel {

/// A set of weak references. Entries whose target died stay until they are removed; they are
/// skipped when the live objects are read.
template <class T> class WeakSet {
public:
    /// Entries, dead ones included.
    std::size_t count() const { return contents_.size(); }

    void add(const std::shared_ptr<T>& object) { add(WeakReference<T>(object)); }
    /// Replaces an equal entry, so the set holds the newest reference to an object.
    void add(const WeakReference<T>& reference) {
        remove(reference);
        contents_.push_back(reference);
    }

    void remove(const std::shared_ptr<T>& object) { remove(WeakReference<T>(object)); }
    void remove(const WeakReference<T>& reference) {
        contents_.erase(std::remove(contents_.begin(), contents_.end(), reference),
                        contents_.end());
    }

    bool contains(const std::shared_ptr<T>& object) const {
        return contains(WeakReference<T>(object));
    }
    bool contains(const WeakReference<T>& reference) const {
        return std::find(contents_.begin(), contents_.end(), reference) != contents_.end();
    }

    /// The live targets.
    std::vector<std::shared_ptr<T>> allObjects() const {
        std::vector<std::shared_ptr<T>> live;
        live.reserve(contents_.size());
        for (const auto& reference : contents_)
            if (auto target = reference.target())
                live.push_back(std::move(target));
        return live;
    }

private:
    std::vector<WeakReference<T>> contents_;
};

} // namespace zel
