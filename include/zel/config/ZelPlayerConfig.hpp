#pragma once

#include "zel/config/ZelPlayerConfigConvertible.hpp"

#include "zel/ZelURLConvertible.hpp"
#include "zel/config/MetaData.hpp"
#include "zel/config/ZelAnalyticsConfig.hpp"
#include "zel/config/ZelFeatureConfig.hpp"
#include "zel/config/ZelPlayerColors.hpp"
#include "zel/config/ZelStreamUrlProviderInput.hpp"
#include "zel/platform/Url.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel {

class ZelAdvertisement;
class ZelChromeCastConfig;
class ZelCustomMessageProvider;
class ZelDRM;
class ZelDVR;
class ZelEndscreen;
class ZelFeature;
class ZelHeartbeat;
class ZelPlaybackOptions;
class ZelPlayerControlsPositionConfig;
class ZelPlayerControlsScheme;
class ZelPlayerLayoutConfig;
class ZelStreamQuality;
class ZelWatermark;

/// The configuration of one video: one object, shared by the player and everything that plays
/// the video. Settings objects are shared by reference, so a change made through the object an
/// accessor returns changes the configuration; the values (`MetaData`, colours, the stream-URL
/// provider input, the feature access) are copies, written back whole. No lock: after creation
/// it is read and written on the main loop only. Where a setter takes a settings object that
/// the configuration always has, null keeps the current one.
class ZelPlayerConfig : public ZelPlayerConfigConvertible,
                        public std::enable_shared_from_this<ZelPlayerConfig> {
    struct Token {};

public:
    using MetaData = ZelPlayerConfigMetaData;

    /// The live state of the event. Shared by reference; the preview's status poll replaces it
    /// with a new one after each reply.
    class Status {
    public:
        /// Scheduled at 2001-01-01T00:00:00Z, no livestream, live, not delivered, no path.
        Status() = default;
        Status(const Status&) = delete;
        Status& operator=(const Status&) = delete;

        static constexpr std::chrono::system_clock::time_point referenceDate{
            std::chrono::seconds(978307200)};

        std::chrono::system_clock::time_point scheduledDate = referenceDate;
        bool isLivestream = false;
        bool isLive = true;
        bool isDelivered = false;
        std::string updatePath; // URL text of the event-status service
    };

    /// Every settings object at its defaults, then the arguments applied in order. Absent
    /// arguments leave fields absent where the field is optional and keep the initial object
    /// where it is not. The provider input is "Base" with data {"streamUrl": the absolute text
    /// of the stream URL, or null when `streamUrl` forms no URL}; a failed conversion is not
    /// reported.
    static std::shared_ptr<ZelPlayerConfig>
    create(std::optional<std::int64_t> id, std::optional<platform::Url> configPath,
           const ZelURLConvertible& streamUrl, std::optional<std::int64_t> theme,
           std::shared_ptr<Status> status, std::shared_ptr<ZelPlaybackOptions> playbackOptions,
           std::optional<ZelPlayerColors> colors,
           std::shared_ptr<ZelPlayerControlsScheme> playerControlsScheme,
           std::optional<MetaData> metaData, std::shared_ptr<ZelHeartbeat> heartbeat,
           std::shared_ptr<ZelAdvertisement> advertisement,
           std::shared_ptr<ZelStreamQuality> quality, std::shared_ptr<ZelDVR> dvr,
           std::shared_ptr<ZelDRM> drm, std::shared_ptr<ZelChromeCastConfig> chromecast,
           std::optional<std::vector<ZelAnalyticsConfig>> analytics,
           std::optional<std::string> correlatedUrl, std::optional<ZelFeatureConfig> features,
           std::shared_ptr<ZelEndscreen> endscreen,
           std::optional<std::map<std::string, std::string>> customMessages,
           std::shared_ptr<ZelWatermark> watermark);

    /// The same with every other argument absent.
    static std::shared_ptr<ZelPlayerConfig> create(const ZelURLConvertible& streamUrl);

    explicit ZelPlayerConfig(Token);
    ~ZelPlayerConfig();
    ZelPlayerConfig(const ZelPlayerConfig&) = delete;
    ZelPlayerConfig& operator=(const ZelPlayerConfig&) = delete;

    /// The document's "videoid"; 0 when none was given.
    std::int64_t id() const { return id_; }
    /// The URL of the configuration document; kept for the host.
    const std::optional<platform::Url>& configPath() const { return configPath_; }
    /// For the component only: the stream URL is reached through `streamUrlProviderInput`.
    const std::optional<platform::Url>& streamUrl() const { return streamUrl_; }

    std::optional<MetaData> metaData() const { return metaData_; }
    void setMetaData(std::optional<MetaData> metaData) { metaData_ = std::move(metaData); }

    /// The control layer registered under this number is used; under 0 when none.
    std::optional<std::int64_t> theme() const { return theme_; }
    void setTheme(std::optional<std::int64_t> theme) { theme_ = theme; }

    std::optional<ZelPlayerColors> colors() const { return colors_; }
    void setColors(std::optional<ZelPlayerColors> colors) { colors_ = colors; }

    std::shared_ptr<ZelPlaybackOptions> playbackOptions() const { return playbackOptions_; }
    void setPlaybackOptions(std::shared_ptr<ZelPlaybackOptions> options);

    std::shared_ptr<Status> status() const { return status_; }
    void setStatus(std::shared_ptr<Status> status);

    std::shared_ptr<ZelPlayerControlsScheme> playerControlsScheme() const {
        return playerControlsScheme_;
    }
    void setPlayerControlsScheme(std::shared_ptr<ZelPlayerControlsScheme> scheme);

    std::optional<ZelStreamUrlProviderInput> streamUrlProviderInput() const {
        return streamUrlProviderInput_;
    }
    void setStreamUrlProviderInput(std::optional<ZelStreamUrlProviderInput> input) {
        streamUrlProviderInput_ = std::move(input);
    }

    /// Styles for the configured control overlay; nothing reads them.
    std::vector<std::shared_ptr<ZelPlayerLayoutConfig>> uiElementLayouts() const {
        return uiElementLayouts_;
    }
    void setUiElementLayouts(std::vector<std::shared_ptr<ZelPlayerLayoutConfig>> layouts);
    /// Slot assignment of the configured control overlay; while null it places nothing.
    std::shared_ptr<ZelPlayerControlsPositionConfig> controlElementPositions() const {
        return controlElementPositions_;
    }
    void setControlElementPositions(std::shared_ptr<ZelPlayerControlsPositionConfig> positions);

    std::shared_ptr<ZelHeartbeat> heartbeat() const { return heartbeat_; }
    void setHeartbeat(std::shared_ptr<ZelHeartbeat> heartbeat);

    std::shared_ptr<ZelAdvertisement> advertisement() const { return advertisement_; }
    std::shared_ptr<ZelStreamQuality> quality() const { return quality_; }
    std::shared_ptr<ZelDVR> dvr() const { return dvr_; }

    /// A DRM provider is made only when present and enabled.
    std::shared_ptr<ZelDRM> drm() const { return drm_; }
    void setDrm(std::shared_ptr<ZelDRM> drm);

    std::shared_ptr<ZelChromeCastConfig> chromecast() const { return chromecast_; }

    const std::optional<std::vector<ZelAnalyticsConfig>>& analytics() const { return analytics_; }
    void setAnalytics(std::optional<std::vector<ZelAnalyticsConfig>> analytics) {
        analytics_ = std::move(analytics);
    }

    ZelFeatureConfig features() const { return features_; }
    void setFeatures(ZelFeatureConfig features) { features_ = std::move(features); }

    std::shared_ptr<ZelEndscreen> endscreen() const { return endscreen_; }
    void setEndscreen(std::shared_ptr<ZelEndscreen> endscreen);

    std::shared_ptr<ZelCustomMessageProvider> customMessageProvider() const {
        return customMessageProvider_;
    }
    void setCustomMessageProvider(std::shared_ptr<ZelCustomMessageProvider> provider);

    std::shared_ptr<ZelWatermark> watermark() const { return watermark_; }
    void setWatermark(std::shared_ptr<ZelWatermark> watermark);

    /// Kept for the host.
    const std::optional<std::string>& correlatedUrl() const { return correlatedUrl_; }
    void setCorrelatedUrl(std::optional<std::string> url) { correlatedUrl_ = std::move(url); }

    /// For the feature adaption: a new list of the configuration's own DVR, advertisement,
    /// quality and cast settings, in that order.
    std::vector<std::shared_ptr<ZelFeature>> featureItems() const;

    /// This very object, at once, on the subscribing thread.
    platform::rx::Single<std::shared_ptr<ZelPlayerConfig>> asPlayerConfig() const override;

private:
    std::int64_t id_ = 0;
    std::optional<platform::Url> configPath_;
    std::optional<platform::Url> streamUrl_;
    std::optional<MetaData> metaData_;
    std::optional<std::int64_t> theme_;
    std::optional<ZelPlayerColors> colors_;
    std::shared_ptr<ZelPlaybackOptions> playbackOptions_;
    std::shared_ptr<Status> status_;
    std::shared_ptr<ZelPlayerControlsScheme> playerControlsScheme_;
    std::optional<ZelStreamUrlProviderInput> streamUrlProviderInput_;
    std::vector<std::shared_ptr<ZelPlayerLayoutConfig>> uiElementLayouts_;
    std::shared_ptr<ZelPlayerControlsPositionConfig> controlElementPositions_;
    std::shared_ptr<ZelHeartbeat> heartbeat_;
    std::shared_ptr<ZelAdvertisement> advertisement_;
    std::shared_ptr<ZelStreamQuality> quality_;
    std::shared_ptr<ZelDVR> dvr_;
    std::shared_ptr<ZelDRM> drm_;
    std::shared_ptr<ZelChromeCastConfig> chromecast_;
    std::optional<std::vector<ZelAnalyticsConfig>> analytics_;
    ZelFeatureConfig features_;
    std::shared_ptr<ZelEndscreen> endscreen_;
    std::shared_ptr<ZelCustomMessageProvider> customMessageProvider_;
    std::shared_ptr<ZelWatermark> watermark_;
    std::optional<std::string> correlatedUrl_;
};

} // namespace zel
