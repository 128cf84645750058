/*
 * Builds and holds the complete player configuration. The constructor first gives the mandatory
 * parts a default object, then create lays the supplied values over them, and the setters follow
 * the same split later: a null is ignored for parts that must exist and stored for parts that are
 * optional. Feature adaption reaches the parts that depend on access through featureItems.
 */
#include "zel/config/ZelPlayerConfig.hpp"

#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelChromeCastConfig.hpp"
#include "zel/config/ZelCustomMessageProvider.hpp"
#include "zel/config/ZelDRM.hpp"
#include "zel/config/ZelDVR.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerControlsPositionConfig.hpp"
#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/config/ZelPlayerLayoutConfig.hpp"
#include "zel/config/ZelStreamQuality.hpp"
#include "zel/core/config/LayerSettingsReaders.hpp"
#include "zel/core/config/SettingsReaders.hpp"
#include "zel/core/config/ZelAdvertisementItemReader.hpp"
#include "zel/session/heartbeat/ZelHeartbeat.hpp"

namespace zel {

namespace {

// Keeps the rule that a mandatory part is never null: a null value leaves the present object in
// place, so callers can pass null to mean the default.
template <class T> void replaceUnlessNull(std::shared_ptr<T>& field, std::shared_ptr<T> value) {
    if (value) {
        field = std::move(value);
    }
}

} // namespace

// Defaults come from the same readers that parse a document, called with null, so a configuration
// built in code starts from the same values as one read from an empty document. Heartbeat, DRM and
// metadata get no default object here.
ZelPlayerConfig::ZelPlayerConfig(Token)
    : playbackOptions_(std::make_shared<ZelPlaybackOptions>()), status_(std::make_shared<Status>()),
      playerControlsScheme_(std::make_shared<ZelPlayerControlsScheme>()),
      streamUrlProviderInput_(ZelStreamUrlProviderInput{}),
      advertisement_(readAdvertisement(nullptr)), quality_(readStreamQuality(nullptr)),
      dvr_(std::make_shared<ZelDVR>()), chromecast_(readChromeCastConfig(nullptr)),
      endscreen_(readEndscreen(nullptr)),
      customMessageProvider_(std::make_shared<ZelCustomMessageProvider>()),
      watermark_(readWatermark(nullptr)) {}

ZelPlayerConfig::~ZelPlayerConfig() = default;

// Arguments passed through replaceUnlessNull fall back to the constructor's object when null. The
// others, such as heartbeat, drm, metaData and analytics, are stored as given, so null or no value
// there means the configuration has none.
std::shared_ptr<ZelPlayerConfig> ZelPlayerConfig::create(
    std::optional<std::int64_t> id, std::optional<platform::Url> configPath,
    const ZelURLConvertible& streamUrl, std::optional<std::int64_t> theme,
    std::shared_ptr<Status> status, std::shared_ptr<ZelPlaybackOptions> playbackOptions,
    std::optional<ZelPlayerColors> colors,
    std::shared_ptr<ZelPlayerControlsScheme> playerControlsScheme, std::optional<MetaData> metaData,
    std::shared_ptr<ZelHeartbeat> heartbeat, std::shared_ptr<ZelAdvertisement> advertisement,
    std::shared_ptr<ZelStreamQuality> quality, std::shared_ptr<ZelDVR> dvr,
    std::shared_ptr<ZelDRM> drm, std::shared_ptr<ZelChromeCastConfig> chromecast,
    std::optional<std::vector<ZelAnalyticsConfig>> analytics,
    std::optional<std::string> correlatedUrl, std::optional<ZelFeatureConfig> features,
    std::shared_ptr<ZelEndscreen> endscreen,
    std::optional<std::map<std::string, std::string>> customMessages,
    std::shared_ptr<ZelWatermark> watermark) {
    auto config = std::make_shared<ZelPlayerConfig>(Token{});
    // A missing id becomes 0 and can no longer be told apart from a given id of 0.
    config->id_ = id.value_or(0);
    config->configPath_ = std::move(configPath);
    // An unusable stream URL does not stop creation: the configuration is still returned, without
    // a URL. Exceptions of other types pass through to the caller.
    try {
        config->streamUrl_ = streamUrl.asURL();
    } catch (const ZelError&) {
        config->streamUrl_.reset();
    }
    // The direct provider finds a stream URL given here under this key; the key stays even
    // without a URL, so that provider reports the missing URL itself.
    config->streamUrlProviderInput_->data = JsonObject{
        {"streamUrl", config->streamUrl_ ? JsonValue(config->streamUrl_->absoluteString())
                                         : JsonValue(nullptr)}};
    config->theme_ = theme;
    replaceUnlessNull(config->status_, std::move(status));
    replaceUnlessNull(config->playbackOptions_, std::move(playbackOptions));
    config->colors_ = colors;
    replaceUnlessNull(config->playerControlsScheme_, std::move(playerControlsScheme));
    config->metaData_ = std::move(metaData);
    // Assigned directly because having no heartbeat is a valid state; the same holds for drm
    // below.
    config->heartbeat_ = std::move(heartbeat);
    replaceUnlessNull(config->advertisement_, std::move(advertisement));
    replaceUnlessNull(config->quality_, std::move(quality));
    replaceUnlessNull(config->dvr_, std::move(dvr));
    config->drm_ = std::move(drm);
    replaceUnlessNull(config->chromecast_, std::move(chromecast));
    config->analytics_ = std::move(analytics);
    config->correlatedUrl_ = std::move(correlatedUrl);
    // Without a value the default feature table stays, with no name marked as premium by this
    // call.
    if (features) {
        config->features_ = std::move(*features);
    }
    replaceUnlessNull(config->endscreen_, std::move(endscreen));
    if (customMessages) {
        // The provider was created by the constructor for this object alone, so filling it in
        // place affects no other configuration.
        config->customMessageProvider_->customMessages = std::move(customMessages);
    }
    replaceUnlessNull(config->watermark_, std::move(watermark));
    return config;
}

// Everything except the stream URL is passed as null or no value, so all parts with a default keep
// it. The arguments are matched by position, so a parameter added to the long form must be added
// here in the same place.
std::shared_ptr<ZelPlayerConfig> ZelPlayerConfig::create(const ZelURLConvertible& streamUrl) {
    return create(std::nullopt, std::nullopt, streamUrl, std::nullopt, nullptr, nullptr,
                  std::nullopt, nullptr, std::nullopt, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt,
                  nullptr);
}

// Null is ignored, so the options can be exchanged but not removed.
void ZelPlayerConfig::setPlaybackOptions(std::shared_ptr<ZelPlaybackOptions> options) {
    replaceUnlessNull(playbackOptions_, std::move(options));
}

void ZelPlayerConfig::setStatus(std::shared_ptr<Status> status) {
    replaceUnlessNull(status_, std::move(status));
}

void ZelPlayerConfig::setPlayerControlsScheme(std::shared_ptr<ZelPlayerControlsScheme> scheme) {
    replaceUnlessNull(playerControlsScheme_, std::move(scheme));
}

// Replaces the whole list; an empty vector clears it.
void ZelPlayerConfig::setUiElementLayouts(
    std::vector<std::shared_ptr<ZelPlayerLayoutConfig>> layouts) {
    uiElementLayouts_ = std::move(layouts);
}

// Null is stored as given and removes the positions set before.
void ZelPlayerConfig::setControlElementPositions(
    std::shared_ptr<ZelPlayerControlsPositionConfig> positions) {
    controlElementPositions_ = std::move(positions);
}

// Unlike the setters for mandatory parts, null is accepted here and removes the heartbeat.
void ZelPlayerConfig::setHeartbeat(std::shared_ptr<ZelHeartbeat> heartbeat) {
    heartbeat_ = std::move(heartbeat);
}

// Null removes the DRM settings.
void ZelPlayerConfig::setDrm(std::shared_ptr<ZelDRM> drm) {
    drm_ = std::move(drm);
}

void ZelPlayerConfig::setEndscreen(std::shared_ptr<ZelEndscreen> endscreen) {
    replaceUnlessNull(endscreen_, std::move(endscreen));
}

// Replaces the provider together with its messages, so texts passed to create are lost unless the
// new provider holds them too.
void ZelPlayerConfig::setCustomMessageProvider(std::shared_ptr<ZelCustomMessageProvider> provider) {
    replaceUnlessNull(customMessageProvider_, std::move(provider));
}

void ZelPlayerConfig::setWatermark(std::shared_ptr<ZelWatermark> watermark) {
    replaceUnlessNull(watermark_, std::move(watermark));
}

// Returns the configuration's own objects, not copies, so adaptTo on an item changes this
// configuration, and anyone else sharing that object sees it too. The constructor fills all four
// and create ignores null for them.
std::vector<std::shared_ptr<ZelFeature>> ZelPlayerConfig::featureItems() const {
    return {dvr_, advertisement_, quality_, chromecast_};
}

} // namespace zel
