#pragma once

#include "zel/platform/ads/AdsTypes.hpp"

#include <memory>

namespace zel::platform::ads {

class AdsManager;

/// Hears an ads manager; held weakly, called on the main loop, never during the call into
/// the manager that caused the report.
class AdsManagerDelegate {
public:
    virtual ~AdsManagerDelegate() = default;
    virtual void adsManagerDidReceiveAdEvent(AdsManager& manager, const AdEvent& event) = 0;
    /// The manager stopped: no more events, and no content resume request, follow.
    virtual void adsManagerDidReceiveAdError(AdsManager& manager, const AdError& error) = 0;
    /// An ad is about to take over the picture.
    virtual void adsManagerDidRequestContentPause(AdsManager& manager) = 0;
    /// The ads are over; the content may play.
    virtual void adsManagerDidRequestContentResume(AdsManager& manager) = 0;
};

/// Plays the ads of one loaded response. `initialize` reports `loaded` when the first ad is
/// ready; `start` plays them in order. After `destroy` it reports nothing more.
class AdsManager {
public:
    virtual ~AdsManager() = default;
    virtual void setDelegate(std::weak_ptr<AdsManagerDelegate> delegate) = 0;
    virtual void initialize(const AdsRenderingSettings& settings) = 0;
    virtual void start() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    /// Ends the running ad as the viewer's skip would, where the ad allows it.
    virtual void skip() = 0;
    virtual void destroy() = 0;
};

} // namespace zel::platform::ads
