/*
 * Delivers notifications synchronously, on the posting thread, to observers chosen by name and
 * object. The list of observers is guarded by the center's mutex, but blocks run and are destroyed
 * outside it, so a block may itself add, remove or post. To allow that, `post` first takes a
 * snapshot of the matching observers and then calls them in the order they were added.
 */
#include "zel/platform/NotificationCenter.hpp"

#include <atomic>

namespace zel::platform {

namespace detail {

struct NotificationObserver {
    std::string name;
    const void* object = nullptr;
    // Dropped on removal so that a handle kept by the observer's owner cannot keep what the
    // block captures alive; a delivery in progress holds its own reference.
    std::shared_ptr<const NotificationCenter::Block> block;
    // Atomic because `post` reads it without the lock.
    std::atomic<bool> removed{false};

    bool matches(const Notification& notification) const {
        // An empty name matches every name and a null object every object, so an observer with
        // both receives everything.
        return (name.empty() || name == notification.name) &&
               (object == nullptr || object == notification.object);
    }
};

} // namespace detail

namespace {

struct Delivery {
    std::shared_ptr<detail::NotificationObserver> observer;
    std::shared_ptr<const NotificationCenter::Block> block;
};

} // namespace

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

ObserverHandle NotificationCenter::addObserver(std::string name, const void* object, Block block) {
    auto observer = std::make_shared<detail::NotificationObserver>();
    observer->name = std::move(name);
    observer->object = object;
    // The block sits behind a shared pointer so that a snapshot in `post` copies a reference, not
    // the captures.
    observer->block = std::make_shared<const Block>(std::move(block));
    std::lock_guard lock(mutex_);
    observers_.push_back(observer);
    return ObserverHandle(observer);
}

void NotificationCenter::removeObserver(const ObserverHandle& handle) {
    if (!handle.observer_) {
        return;
    }
    std::shared_ptr<const Block> block;
    {
        std::lock_guard lock(mutex_);
        handle.observer_->removed = true;
        // A second removal through the same handle finds a null block and nothing to erase, so it
        // does no harm.
        block = std::move(handle.observer_->block);
        std::erase(observers_, handle.observer_);
    }
    // `block` is destroyed here, outside the lock, in case its captures remove observers too.
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<Delivery> deliveries;
    {
        std::lock_guard lock(mutex_);
        for (const auto& observer : observers_) {
            if (observer->matches(notification)) {
                deliveries.push_back({observer, observer->block});
            }
        }
    }
    for (const auto& delivery : deliveries) {
        // Checked again just before the call: an observer removed by an earlier block of this same
        // delivery is skipped.
        if (!delivery.observer->removed && *delivery.block) {
            (*delivery.block)(notification);
        }
    }
}

void NotificationCenter::reset() {
    std::vector<std::shared_ptr<detail::NotificationObserver>> removed;
    // Declared outside the locked scope so that the blocks, and whatever their captures do on
    // destruction, go after the mutex is released.
    std::vector<std::shared_ptr<const Block>> blocks;
    {
        std::lock_guard lock(mutex_);
        removed.swap(observers_);
        for (const auto& observer : removed) {
            observer->removed = true;
            blocks.push_back(std::move(observer->block));
        }
    }
}

} // namespace zel::platform
