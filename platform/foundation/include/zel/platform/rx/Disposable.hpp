#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zel::platform::rx {

/// Ends a subscription. Disposing twice is harmless.
class Disposable {
public:
    virtual ~Disposable() = default;
    virtual void dispose() = 0;
    virtual bool isDisposed() const = 0;
};

using DisposablePtr = std::shared_ptr<Disposable>;

/// Runs its action once, on the first dispose.
class ActionDisposable final : public Disposable {
public:
    explicit ActionDisposable(std::function<void()> action) : action_(std::move(action)) {}
    void dispose() override {
        std::function<void()> action;
        {
            std::lock_guard lock(mutex_);
            if (disposed_)
                return;
            disposed_ = true;
            action = std::move(action_);
            action_ = nullptr;
        }
        if (action)
            action();
    }
    bool isDisposed() const override { return disposed_; }

private:
    std::mutex mutex_;
    std::atomic<bool> disposed_{false};
    std::function<void()> action_;
};

/// A disposable that does nothing: for operations that cannot be stopped once started.
DisposablePtr emptyDisposable();
DisposablePtr makeDisposable(std::function<void()> action);

/// Collects subscriptions; dropping the bag disposes everything in it. Used on one thread.
class DisposeBag {
public:
    DisposeBag() = default;
    DisposeBag(const DisposeBag&) = delete;
    DisposeBag& operator=(const DisposeBag&) = delete;
    ~DisposeBag() { disposeAll(); }

    void insert(DisposablePtr disposable) {
        if (disposable)
            items_.push_back(std::move(disposable));
    }
    void disposeAll() {
        auto items = std::move(items_);
        items_.clear();
        for (auto& item : items)
            item->dispose();
    }
    std::size_t size() const { return items_.size(); }

private:
    std::vector<DisposablePtr> items_;
};

/// A bag that several threads may fill and empty.
class SyncDisposeBag {
public:
    SyncDisposeBag() = default;
    SyncDisposeBag(const SyncDisposeBag&) = delete;
    SyncDisposeBag& operator=(const SyncDisposeBag&) = delete;
    ~SyncDisposeBag() { disposeAll(); }

    void insert(DisposablePtr disposable) {
        if (!disposable)
            return;
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(disposable));
    }
    void disposeAll() {
        std::vector<DisposablePtr> items;
        {
            std::lock_guard lock(mutex_);
            items.swap(items_);
        }
        for (auto& item : items)
            item->dispose();
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<DisposablePtr> items_;
};

/// `disposable` goes into `bag`: the common last step of a subscription.
inline void disposedBy(DisposablePtr disposable, DisposeBag& bag) {
    bag.insert(std::move(disposable));
}
inline void disposedBy(DisposablePtr disposable, SyncDisposeBag& bag) {
    bag.insert(std::move(disposable));
}

} // namespace zel::platform::rx
