/*
 * Turns the bytes of a configuration document into a ZelPlayerConfig in three stages. parse first
 * reads the sections of the root object into separate parts, most of them through their own
 * readers. It then creates the configuration from those parts and adds through setters the stream
 * provider input, analytics, features and endscreen. Last, keepOnlyWebAddresses goes over the
 * finished object and removes the addresses it checks that are not web addresses. That pass has to
 * stay last, because a section set after it would not be filtered.
 */
#include "zel/core/config/ZelPlayerConfigParser.hpp"

#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelChromeCastConfig.hpp"
#include "zel/config/ZelDRM.hpp"
#include "zel/config/ZelDVR.hpp"
#include "zel/config/ZelEndscreen.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelStreamQuality.hpp"
#include "zel/config/ZelWatermark.hpp"
#include "zel/core/config/IsoDateFormatters.hpp"
#include "zel/core/config/LayerSettingsReaders.hpp"
#include "zel/core/config/MetaDataReader.hpp"
#include "zel/core/config/SettingsReaders.hpp"
#include "zel/core/config/ZelAdvertisementItemReader.hpp"
#include "zel/core/config/ZelAnalyticsConfigReader.hpp"
#include "zel/core/config/ZelDRMReader.hpp"
#include "zel/core/config/ZelHeartbeatReader.hpp"
#include "zel/core/config/ZelPlayerColorsReader.hpp"
#include "zel/core/config/ZelPlayerControlsSchemeReader.hpp"
#include "zel/core/json/JsonRead.hpp"
#include "zel/core/json/JsonValueConversion.hpp"
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/session/heartbeat/ZelHeartbeat.hpp"

namespace zel {

namespace {

using jsonread::Json;

bool isWebAddress(std::string_view text) {
    return platform::Url::isWebAddress(text);
}

// A refused address becomes absent, so later code cannot tell it from one the document never gave.
void keepWebAddress(std::optional<std::string>& text) {
    if (text && !isWebAddress(*text))
        text.reset();
}

void keepWebAddress(std::optional<platform::Url>& url) {
    if (url && !url->isWebAddress())
        url.reset();
}

// An item whose address is refused stays in the list without its url, so the number and order of
// items do not change.
void keepWebAddresses(std::vector<ZelAdvertisementItem>& items) {
    for (auto& item : items)
        keepWebAddress(item.url);
}

/// Addresses a document names are fetched or played by the player: only the web may be named.
void keepOnlyWebAddresses(ZelPlayerConfig& config) {
    // The edit is made on what metaData() returned and is then handed back through the setter; the
    // other sections here have no such step. Metadata, chromecast and DRM are tested first because
    // they may be missing, while status, watermark, endscreen and advertisement are dereferenced
    // directly and must be present in the configuration passed in.
    if (auto meta = config.metaData()) {
        keepWebAddress(meta->image);
        config.setMetaData(meta);
    }
    // updatePath is a plain string, so a refused address is cleared to the empty text, the same
    // value parse stores when "pathToIsLive" is missing.
    if (!config.status()->updatePath.empty() && !isWebAddress(config.status()->updatePath))
        config.status()->updatePath.clear();
    keepWebAddress(config.watermark()->path);
    if (auto& related = config.endscreen()->related)
        for (auto& item : *related)
            // The model keeps a missing image as the empty text: that is no address.
            if (item.imagePath && !item.imagePath->empty())
                keepWebAddress(item.imagePath);
    if (auto cast = config.chromecast())
        keepWebAddress(cast->credentialsPath);
    auto ads = config.advertisement();
    keepWebAddresses(ads->adItems);
    keepWebAddresses(ads->premiumAdItems);
    // The lists kept per trigger are separate from the two above and need their own pass.
    for (auto& [trigger, items] : ads->trigger)
        keepWebAddresses(items);
    if (auto drm = config.drm()) {
        keepWebAddress(drm->tokenUrl);
        keepWebAddress(drm->licenseAcquisitionUrl);
        keepWebAddress(drm->certificate);
    }
}

} // namespace

std::shared_ptr<ZelPlayerConfig>
ZelPlayerConfigParser::parse(const std::vector<std::uint8_t>& data) {
    using namespace jsonread;
    // With the last argument false the parser does not throw on malformed input but returns a
    // discarded value. That value is not an object either, so broken JSON and a root of the wrong
    // kind both end in the one throw below.
    auto document = Json::parse(data.begin(), data.end(), nullptr, false);
    if (!document.is_object())
        throw ZelParseError::unexpectedFormatException();
    const Json* root = &document;

    auto advertisement = readAdvertisement(objectAt(root, "advertisement"));
    auto quality = readStreamQuality(objectAt(root, "quality"));
    // "allowDVR" set to false still counts as present and replaces the default object with one
    // built from false and 600. Only when the flag cannot be read do the defaults of ZelDVR stand.
    auto dvr = std::make_shared<ZelDVR>();
    if (auto allowDVR = boolAt(root, "allowDVR"))
        dvr = std::make_shared<ZelDVR>(*allowDVR, 600);

    // Stays null when the document has no chromecast section.
    std::shared_ptr<ZelChromeCastConfig> chromecast;
    if (const auto* cast = objectAt(objectAt(root, "casting"), "chromecast")) {
        chromecast = readChromeCastConfig(cast);
        // This path comes from the parser's constructor and not from the document.
        if (configPath_)
            chromecast->videoConfigPath = configPath_->absoluteString();
    }

    auto status = std::make_shared<ZelPlayerConfig::Status>();
    // scheduledDate is assigned only when the text yields a date; otherwise it keeps the value
    // Status starts with.
    if (auto date = dateFromIsoFormatters(stringAt(root, "date").value_or("")))
        status->scheduledDate = *date;
    // A document silent on all three flags is taken as live, but neither as a livestream nor as
    // delivered.
    status->isLive = boolAt(root, "isLive").value_or(true);
    status->isLivestream = boolAt(root, "isLivestream").value_or(false);
    status->isDelivered = boolAt(root, "isDelivered").value_or(false);
    status->updatePath = stringAt(root, "pathToIsLive").value_or("");

    auto playbackOptions = std::make_shared<ZelPlaybackOptions>();
    playbackOptions->autoplay = boolAt(root, "autoplay").value_or(false);

    auto id = integerAt(root, "videoid").value_or(0);
    auto streamUrl = stringAt(root, "streamUrl").value_or("");
    // The stream address is checked here, before it is wrapped for create, because the final pass
    // does not look at it.
    if (!streamUrl.empty() && !isWebAddress(streamUrl))
        streamUrl.clear();
    const Json* skin = objectAt(root, "skin");
    auto theme = integerAt(skin, "theme").value_or(0);
    auto colors = readPlayerColors(objectAt(skin, "colors"));
    // The scheme keys sit directly in the root object, so the root is passed and not the skin.
    auto scheme = readPlayerControlsScheme(root);
    // The date goes to the metadata as its original text, while status above holds the parsed
    // value.
    auto metaData = readMetaData(stringAt(root, "title"), stringAt(root, "date"),
                                 stringAt(root, "image"), objectAt(root, "metaInformation"));
    auto heartbeat = readHeartbeat(objectAt(root, "heartbeat"));
    auto drm = readDRM(objectAt(root, "drmData"));
    auto correlatedUrl = stringAt(root, "correlatedUrl");
    auto customMessages = stringObjectAt(root, "customUserMessages");
    auto watermark = readWatermark(objectAt(root, "watermark"));

    auto config = ZelPlayerConfig::create(
        id, configPath_, ZelURLConvertible(streamUrl), theme, status, playbackOptions, colors,
        scheme, metaData, heartbeat, advertisement, quality, dvr, drm, chromecast, std::nullopt,
        correlatedUrl, std::nullopt, nullptr, customMessages, watermark);

    const Json* info = objectAt(root, "streamUrlProviderInfo");
    if (auto providerClass = stringAt(info, "providerClass")) {
        // Starts from the input the configuration already holds, so a document without a "data"
        // object changes the provider class alone.
        auto input = config->streamUrlProviderInput().value_or(ZelStreamUrlProviderInput{});
        input.providerClass = *providerClass;
        if (const Json* providerData = objectAt(info, "data")) {
            auto value = toJsonValue(*providerData);
            if (auto* object = value.get<JsonObject>())
                input.data = std::move(*object);
        }
        config->setStreamUrlProviderInput(input);
    }
    config->setAnalytics(readAnalyticsConfigs(member(root, "analytics")));
    config->setFeatures(ZelFeatureConfig(stringArrayAt(root, "premiumFeatures")));
    config->setEndscreen(readEndscreen(objectAt(root, "endscreen")));

    keepOnlyWebAddresses(*config);
    return config;
}

} // namespace zel
