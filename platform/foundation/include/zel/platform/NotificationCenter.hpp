#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zel::platform {

struct Notification {
    std::string name;
    /// The sender, compared by address only; may be null.
    const void* object = nullptr;
    std::map<std::string, std::any> userInfo;
};

namespace detail {
struct NotificationObserver;
}

/// Names one registration with a NotificationCenter; copies name the same registration.
class ObserverHandle {
public:
    ObserverHandle() = default;

    bool isValid() const { return observer_ != nullptr; }
    friend bool operator==(const ObserverHandle&, const ObserverHandle&) = default;

private:
    friend class NotificationCenter;
    explicit ObserverHandle(std::shared_ptr<detail::NotificationObserver> observer)
        : observer_(std::move(observer)) {}

    std::shared_ptr<detail::NotificationObserver> observer_;
};

/// Delivers notifications synchronously, on the posting thread, to the observers registered
/// when the post began. Observers may add or remove observers and post from inside a delivery;
/// an observer removed during a delivery receives nothing more, not even from that post.
class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    /// Observes notifications called `name` (every name when empty) sent by `object` (any
    /// sender when null). The centre keeps `block`, and what it captures, until removal; a
    /// handle alone does not keep it.
    ObserverHandle addObserver(std::string name, const void* object, Block block);
    void removeObserver(const ObserverHandle& handle);
    void post(const Notification& notification);

    /// Removes every observer.
    void reset();

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<detail::NotificationObserver>> observers_;
};

} // namespace zel::platform
