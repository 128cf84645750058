#pragma once

#include "VastMacros.hpp"
#include "VastResolver.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/ads/AdDisplayContainer.hpp"
#include "zel/platform/ads/AdsManager.hpp"
#include "zel/platform/ads/ContentPlayhead.hpp"
#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/ui/Button.hpp"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zel::platform {
class Timer;
}

namespace zel::platform::ads {

class AdVideoView;
class BeaconSender;

/// Plays the resolved linear ads of one response, one after another, each on a player of its
/// own drawn over the display container. An ad that does not begin within the rendering
/// settings' `loadVideoTimeout`, or that stands still that long while playing, ends with a
/// media time-out (402).
///
/// A tap on the playing ad (not on its skip control) is a click when the ad names an http or
/// https click-through: the address goes to the shared `LinkOpener`, the click-tracking beacons
/// go out, and the ad pauses until the application is active again (or the host resumes it).
class VastAdsManager : public AdsManager, public std::enable_shared_from_this<VastAdsManager> {
public:
    static constexpr const char* skipButtonTitle = "Skip Ad";

    static std::shared_ptr<VastAdsManager> create(std::vector<ResolvedAd> ads,
                                                  std::shared_ptr<AdDisplayContainer> container,
                                                  std::weak_ptr<ContentPlayhead> playhead,
                                                  std::shared_ptr<BeaconSender> beacons);
    ~VastAdsManager() override;

    void setDelegate(std::weak_ptr<AdsManagerDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }
    void initialize(const AdsRenderingSettings& settings) override;
    void start() override;
    void pause() override;
    void resume() override;
    void skip() override;
    void destroy() override;

    /// The skip control while the running ad shows one (for tests and hosts' snapshots).
    std::shared_ptr<ui::Button> skipButton() const { return skipButton_; }

private:
    VastAdsManager(std::vector<ResolvedAd> ads, std::shared_ptr<AdDisplayContainer> container,
                   std::weak_ptr<ContentPlayhead> playhead, std::shared_ptr<BeaconSender> beacons);

    void playAd(std::size_t index);
    void onPlaybackStarted();
    void onTime(double seconds);
    void click();
    void pauseAd();
    void stopWaitingForActive();
    /// Sends the progress beacons whose moment `seconds` has reached.
    void trackProgress(double seconds, double duration);
    /// The ad's duration: the item's when it knows it, else the document's; 0 when unknown.
    double adDuration() const;
    void watchdog();
    void finishAd();
    void failAd(int code, const std::string& message);
    void teardownAd();
    /// Ends the current ad, then plays the next of the pod or hands the content back.
    void moveOnFromAd();
    void track(const std::string& event);
    void sendAll(const std::vector<std::string>& urls, const VastMacroValues& extra = {});
    void emit(AdEventType type);
    template <class Call> void tell(Call call);

    std::vector<ResolvedAd> ads_;
    std::shared_ptr<AdDisplayContainer> container_;
    std::weak_ptr<ContentPlayhead> playhead_;
    std::shared_ptr<BeaconSender> beacons_;
    std::weak_ptr<AdsManagerDelegate> delegate_;
    AdsRenderingSettings settings_;
    bool initialized_ = false;
    bool started_ = false;
    bool destroyed_ = false;

    // The running ad.
    std::size_t index_ = 0;
    std::string mediaUrl_;
    std::shared_ptr<av::MediaPlayer> player_;
    std::shared_ptr<AdVideoView> view_;
    std::shared_ptr<ui::Button> skipButton_;
    std::vector<rx::DisposablePtr> subscriptions_;
    av::TimeObserverToken timeToken_;
    ObserverHandle endObserver_;
    std::shared_ptr<Timer> watchdog_;
    bool adPlaying_ = false;
    /// Paused by the host or by a click.
    bool paused_ = false;
    ObserverHandle activeObserver_;
    std::vector<bool> progressSent_;
    double loadStartedAt_ = 0.0;
    double lastPosition_ = -1.0;
    double lastProgressAt_ = 0.0;
    std::set<std::string> tracked_;
};

} // namespace zel::platform::ads
