#pragma once

#include "zel/platform/ads/AdsLoader.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform::ads {

/// One ad of a scripted response, on the loop's clock.
struct ScriptedAd {
    std::string id = "ad";
    /// Seconds from the start to the end of the ad.
    double duration = 10.0;
    /// Seconds into the ad at which it fails with this error instead of ending.
    std::optional<double> failAt;
    AdError error{AdErrorCode::mediaDisplay, "scripted failure"};
};

/// What an ad tag yields: after `loadDelay` seconds, a failure or a response of `ads`.
struct ScriptedAdTag {
    std::vector<ScriptedAd> ads{ScriptedAd{}};
    std::optional<AdError> loadError;
    double loadDelay = 0.1;
};

class ScriptedAdsManager;

/// Ads on the virtual loop for unit tests: the test says what each ad tag yields and when; a
/// tag it did not script fails to load with "no ads" (303). Everything the loaders and
/// managers are asked and report is written to `log`, one line each ("request URL",
/// "loaded URL", "start", "destroy"...).
class ScriptedAdsBackend : public AdsBackend,
                           public std::enable_shared_from_this<ScriptedAdsBackend> {
public:
    /// Makes a backend and installs it as the shared one.
    static std::shared_ptr<ScriptedAdsBackend> install();

    void script(const std::string& adTagUrl, ScriptedAdTag tag) {
        tags_[adTagUrl] = std::move(tag);
    }
    std::shared_ptr<AdsLoader> makeLoader() override;

    std::vector<std::string> log;
    /// Every manager made, oldest first.
    std::vector<std::shared_ptr<ScriptedAdsManager>> managers;
    /// Every request received, oldest first.
    std::vector<std::shared_ptr<const AdsRequest>> requests;

private:
    friend class ScriptedAdsLoader;
    std::map<std::string, ScriptedAdTag> tags_;
};

/// A manager of one scripted response.
class ScriptedAdsManager : public AdsManager,
                           public std::enable_shared_from_this<ScriptedAdsManager> {
public:
    ScriptedAdsManager(ScriptedAdsBackend& backend, std::vector<ScriptedAd> ads)
        : backend_(&backend), ads_(std::move(ads)) {}

    void setDelegate(std::weak_ptr<AdsManagerDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }
    void initialize(const AdsRenderingSettings& settings) override;
    void start() override;
    void pause() override;
    void resume() override;
    void skip() override;
    void destroy() override;

    bool isDestroyed() const { return destroyed_; }
    bool isPaused() const { return paused_; }

private:
    template <class Call> void later(double seconds, Call call);
    void playAd(std::size_t index);
    void emit(AdEventType type);

    ScriptedAdsBackend* backend_;
    std::vector<ScriptedAd> ads_;
    std::weak_ptr<AdsManagerDelegate> delegate_;
    std::size_t index_ = 0;
    /// Scheduled steps of an earlier generation do nothing.
    int generation_ = 0;
    bool destroyed_ = false;
    bool paused_ = false;
};

} // namespace zel::platform::ads
