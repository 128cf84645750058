#pragma once

#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/ads/AdsLoader.hpp"
#include "zel/providers/ZelAdvertisementProvider.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

/// Plays ad slots through the video-ads SDK (`platform::ads`): one ad request per item, in
/// the order given, shown in the ad layer's container. The slot starts when the SDK first asks
/// to pause the content and ends after its last item, whether that item played or failed.
///
/// A loaded response replaces (and destroys) the manager of the previous one, and a `request`
/// while a slot runs ends that slot first, so no earlier manager goes on playing or reporting.
class ZelAdvertisementProviderIMA
    : public ZelAdvertisementProvider,
      public platform::ads::AdsLoaderDelegate,
      public platform::ads::AdsManagerDelegate,
      public platform::ads::ContentPlayhead,
      public std::enable_shared_from_this<ZelAdvertisementProviderIMA> {
public:
    static constexpr ZelAdvertisementClient client = ZelAdvertisementClient::ima;

    ZelAdvertisementProviderIMA();
    ~ZelAdvertisementProviderIMA() override;

    ZelAdvertisementState state() const override { return state_; }
    std::shared_ptr<ZelAdvertisementProviderDelegate> delegate() const override {
        return delegate_.lock();
    }
    void setDelegate(const std::shared_ptr<ZelAdvertisementProviderDelegate>& delegate) override {
        delegate_ = delegate;
    }
    std::shared_ptr<ZelAdLayer> adLayer() const override { return adLayer_; }
    void setAdLayer(std::shared_ptr<ZelAdLayer> adLayer) override { adLayer_ = std::move(adLayer); }

    void request(const std::vector<ZelAdvertisementItem>& adItems,
                 Completion onCompletion) override;
    void stop() override;
    /// True for ids that contain "preroll", "midroll" or "postroll" (case-sensitive).
    bool isAdTypeSupported(std::string_view id) const override;
    void close() override;

    // The SDK's side.
    void adsLoaderDidLoad(platform::ads::AdsLoader& loader,
                          const platform::ads::AdsLoadedData& data) override;
    void adsLoaderDidFail(platform::ads::AdsLoader& loader,
                          const std::shared_ptr<const platform::ads::AdsRequest>& request,
                          const platform::ads::AdError& error) override;
    void adsManagerDidReceiveAdEvent(platform::ads::AdsManager& manager,
                                     const platform::ads::AdEvent& event) override;
    void adsManagerDidReceiveAdError(platform::ads::AdsManager& manager,
                                     const platform::ads::AdError& error) override;
    void adsManagerDidRequestContentPause(platform::ads::AdsManager& manager) override;
    void adsManagerDidRequestContentResume(platform::ads::AdsManager& manager) override;
    /// The `time` of the current item, in seconds; 0 without one.
    double currentTime() const override;

    /// The application is active again: a paused ad goes on.
    void didBecomeActive();

    const std::shared_ptr<platform::ads::AdsManager>& adsManager() const { return adsManager_; }
    const std::optional<ZelAdvertisementItem>& currentAdItem() const { return currentAdItem_; }

private:
    void requestItems(const std::vector<ZelAdvertisementItem>& adItems, Completion onCompletion);
    void setQueuedAdItems(std::optional<std::vector<ZelAdvertisementItem>> items);
    void adDidEnd();
    void destroyManager();
    bool isCurrent(const platform::ads::AdsManager& manager) const {
        return adsManager_.get() == &manager;
    }
    bool slotRunning() const { return queuedAdItems_ && !queuedAdItems_->empty(); }

    ZelAdvertisementState state_ = ZelAdvertisementState::playback;
    std::weak_ptr<ZelAdvertisementProviderDelegate> delegate_;
    std::shared_ptr<ZelAdLayer> adLayer_;
    std::shared_ptr<platform::ads::AdsLoader> adsLoader_;
    std::shared_ptr<platform::ads::AdsManager> adsManager_;
    std::optional<ZelAdvertisementItem> currentAdItem_;
    std::optional<std::vector<ZelAdvertisementItem>> queuedAdItems_;
    std::optional<std::vector<ZelAdvertisementItem>> workingQueue_;
    Completion onSlotCompletion_;
    /// The request whose answer the provider waits for; answers to earlier ones are dropped.
    std::shared_ptr<const platform::ads::AdsRequest> currentRequest_;
    /// Counts the slots that ended; a slot start posted during one slot is dropped in another.
    std::uint64_t slotNumber_ = 0;
    platform::ObserverHandle activeObserver_;
};

} // namespace zel
