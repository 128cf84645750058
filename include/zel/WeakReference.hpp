#pragma once

#include <memory>

namespace zel {

/// A weak reference whose identity is the referenced object's ownership, not its address:
/// two references to one object are equal, also after it died, and a new object can never
/// be taken for a dead one that lived at the same address.
template <class T> class WeakReference {
public:
    explicit WeakReference(const std::shared_ptr<T>& target) : target_(target) {}

    std::shared_ptr<T> target() const { return target_.lock(); }

    bool operator==(const WeakReference& other) const {
        return !target_.owner_before(other.target_) && !other.target_.owner_before(target_);
    }
    bool refersTo(const std::shared_ptr<T>& object) const {
        return !target_.owner_before(object) && !object.owner_before(target_);
    }

private:
    std::weak_ptr<T> target_;
};

} // namespace zel
