#pragma once

#include "zel/config/ZelAdvertisementItem.hpp"

#include <memory>
#include <string>
#include <vector>

namespace zel {

namespace platform::av {
class PlayerItem;
}
class ZelTimedMetaDataObserverDelegate;

/// Watches one player item's timed metadata for ad tags and hands the ad items they announce
/// to its delegate. The local channel makes one per loaded item and cleans the previous one up.
///
/// This is the observer's frame: item, trigger path, delegate and clean-up. Reading ad keys
/// from the metadata and fetching the ad tags is not wired in yet.
class ZelTimedMetaDataObserver {
public:
    static std::shared_ptr<ZelTimedMetaDataObserver>
    create(std::shared_ptr<platform::av::PlayerItem> playerItem, std::string triggerUrlPath);

    const std::shared_ptr<platform::av::PlayerItem>& item() const { return item_; }
    const std::string& triggerUrlPath() const { return triggerUrlPath_; }

    std::shared_ptr<ZelTimedMetaDataObserverDelegate> delegate() const { return delegate_.lock(); }
    /// Held weakly, so that an observer never keeps its channel alive.
    void setDelegate(const std::shared_ptr<ZelTimedMetaDataObserverDelegate>& delegate) {
        delegate_ = delegate;
    }

    /// Ends the observation and drops the delegate; item and path stay.
    void cleanup();
    bool isObserving() const { return observing_; }

    /// Hands loaded ad items to the delegate, when one is set.
    void deliverAdItems(const std::vector<ZelAdvertisementItem>& items);

private:
    ZelTimedMetaDataObserver(std::shared_ptr<platform::av::PlayerItem> item,
                             std::string triggerUrlPath);

    std::shared_ptr<platform::av::PlayerItem> item_;
    std::string triggerUrlPath_;
    std::weak_ptr<ZelTimedMetaDataObserverDelegate> delegate_;
    bool observing_ = true;
};

} // namespace zel
