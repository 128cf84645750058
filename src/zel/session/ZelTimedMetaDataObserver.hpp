#pragma once

#include "zel/config/ZelAdvertisementItem.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel {

namespace platform {
class Url;
namespace av {
class PlayerItem;
struct MetadataItem;
} // namespace av
namespace rx {
class Disposable;
}
} // namespace platform
class ZelTimedMetaDataObserverDelegate;

/// Watches one player item's timed metadata for ad tags and hands the ad items they announce
/// to its delegate. The local channel makes one per loaded item and cleans the previous one up.
///
/// A metadata item whose text is a JSON object with a text "ad_key" names an ad tag: the key,
/// percent-encoded, is appended to the trigger path and fetched; the slots of the reply go to
/// the delegate. Every failure is silent. Every key is fetched, also one seen before.
class ZelTimedMetaDataObserver : public std::enable_shared_from_this<ZelTimedMetaDataObserver> {
public:
    /// Starts watching at once; only changes after this call count.
    static std::shared_ptr<ZelTimedMetaDataObserver>
    create(std::shared_ptr<platform::av::PlayerItem> playerItem, std::string triggerUrlPath);
    ~ZelTimedMetaDataObserver();

    const std::shared_ptr<platform::av::PlayerItem>& item() const { return item_; }
    const std::string& triggerUrlPath() const { return triggerUrlPath_; }

    std::shared_ptr<ZelTimedMetaDataObserverDelegate> delegate() const { return delegate_.lock(); }
    /// Held weakly, so that an observer never keeps its channel alive.
    void setDelegate(const std::shared_ptr<ZelTimedMetaDataObserverDelegate>& delegate) {
        delegate_ = delegate;
    }

    /// Ends the observation and drops the delegate; item and path stay. Replies still in
    /// flight reach no one. A second call does nothing.
    void cleanup();
    bool isObserving() const { return subscription_ != nullptr; }

    /// The text "ad_key" of a metadata text that is a JSON object; none otherwise.
    static std::optional<std::string> adKeyOf(const std::string& text);
    /// The ad-tag URL for `adKey`: the trigger path followed by the key with every character
    /// but letters, digits and "-._~" percent-encoded. None unless that makes an absolute http
    /// or https URL, so a key from the stream can never name another host or scheme on its own.
    std::optional<platform::Url> adTagUrl(const std::string& adKey) const;
    /// Fetches one ad tag and hands its items to the delegate.
    void loadAdItems(const platform::Url& url);
    /// Hands loaded ad items to the delegate, when one is set.
    void deliverAdItems(const std::vector<ZelAdvertisementItem>& items);

private:
    ZelTimedMetaDataObserver(std::shared_ptr<platform::av::PlayerItem> item,
                             std::string triggerUrlPath);
    void
    timedMetadataDidChange(const std::optional<std::vector<platform::av::MetadataItem>>& items);

    std::shared_ptr<platform::av::PlayerItem> item_;
    std::string triggerUrlPath_;
    std::weak_ptr<ZelTimedMetaDataObserverDelegate> delegate_;
    std::shared_ptr<platform::rx::Disposable> subscription_;
};

} // namespace zel
