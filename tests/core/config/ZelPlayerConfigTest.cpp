/*
 * Pins down what a ZelPlayerConfig holds after creation, how its accessors share or copy state,
 * and how feature adaption changes it in place. Settings such as DVR or status come back as shared
 * pointers to the configuration's own objects, while metadata, features and the provider input
 * come back as values that need a setter to take effect. The last two tests cover the mapping
 * between raw values and enum cases, and the empty state of the layout types.
 */
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelChromeCastConfig.hpp"
#include "zel/config/ZelConfigFeatureAdaption.hpp"
#include "zel/config/ZelCustomMessageProvider.hpp"
#include "zel/config/ZelDRM.hpp"
#include "zel/config/ZelDVR.hpp"
#include "zel/config/ZelEndscreen.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfigTheme.hpp"
#include "zel/config/ZelPlayerControlsPositionConfig.hpp"
#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/config/ZelPlayerLayoutConfig.hpp"
#include "zel/config/ZelStreamQuality.hpp"
#include "zel/config/ZelWatermark.hpp"
#include "zel/session/heartbeat/ZelHeartbeat.hpp"

#include <gtest/gtest.h>

#include <functional>

using zel::JsonObject;
using zel::JsonValue;
using zel::ZelPlayerConfig;
using Config = const ZelPlayerConfig&;

namespace {

// Leaves each argument but the stream URL empty, so the configuration has to fill in its own
// defaults. The arguments are positional: the URL is the third of 21, and a parameter added or
// moved in create must be followed here and in the full call further down.
std::shared_ptr<ZelPlayerConfig> configWithStreamUrl(const zel::ZelURLConvertible& streamUrl) {
    return ZelPlayerConfig::create(std::nullopt, std::nullopt, streamUrl, std::nullopt, nullptr,
                                   nullptr, std::nullopt, nullptr, std::nullopt, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, std::nullopt, std::nullopt,
                                   std::nullopt, nullptr, std::nullopt, nullptr);
}

} // namespace

TEST(ZelPlayerConfigTest, EveryFieldStartsAtItsDefault) {
    // An empty string is accepted as a stream URL argument but yields no URL, so the table can
    // also expect streamUrl to be absent.
    auto config = configWithStreamUrl("");
    // Pairs a readable label with a predicate, so that one loop can check fields of unrelated
    // types and a failure still names the field that broke.
    struct Case {
        const char* field;
        std::function<bool(Config)> holds;
    };
    const std::vector<Case> cases = {
        {"id 0", [](Config c) { return c.id() == 0; }},
        {"no configPath", [](Config c) { return !c.configPath(); }},
        {"no streamUrl", [](Config c) { return !c.streamUrl(); }},
        {"no metaData", [](Config c) { return !c.metaData(); }},
        {"no theme", [](Config c) { return !c.theme(); }},
        {"no colors", [](Config c) { return !c.colors(); }},
        {"autoplay off, no start date",
         [](Config c) {
             return !c.playbackOptions()->autoplay && !c.playbackOptions()->startDate;
         }},
        {"status at the reference date",
         [](Config c) {
             return c.status()->scheduledDate.time_since_epoch() == std::chrono::seconds(978307200);
         }},
        {"status: no livestream, live, not delivered, no path",
         [](Config c) {
             const auto& s = *c.status();
             return !s.isLivestream && s.isLive && !s.isDelivered && s.updatePath.empty();
         }},
        {"controls scheme at its defaults",
         [](Config c) {
             const auto& s = *c.playerControlsScheme();
             return s.seekBehindButtonEnabled && s.seekForwardButtonEnabled &&
                    s.seekButtonSeconds == 20 && s.isProgressSliderEnabled && s.timeLabelsEnabled;
         }},
        {"provider Base with a streamUrl key and no value",
         [](Config c) {
             // The streamUrl key must be present with a null value. An object without the key
             // would not compare equal, so a missing URL is stated and not left out.
             return c.streamUrlProviderInput() ==
                    zel::ZelStreamUrlProviderInput{"Base", JsonObject{{"streamUrl", nullptr}}};
         }},
        {"no layouts", [](Config c) { return c.uiElementLayouts().empty(); }},
        {"no control positions", [](Config c) { return !c.controlElementPositions(); }},
        {"no heartbeat", [](Config c) { return !c.heartbeat(); }},
        {"ads off, no items, largest 32-bit skip time",
         [](Config c) {
             const auto& a = *c.advertisement();
             return !a.enabled && a.adItems.empty() && a.premiumAdItems.empty() &&
                    a.trigger.empty() && a.skipTime == 2147483647 && !a.triggerUrlPath;
         }},
        {"quality read from no block",
         [](Config c) {
             const auto& q = *c.quality();
             return !q.enabled && q.maxBitrate == 0 && !q.availableBitrates;
         }},
        {"DVR on with 600 s", [](Config c) { return c.dvr()->enabled && c.dvr()->size == 600; }},
        {"no drm", [](Config c) { return !c.drm(); }},
        {"casting on, media URL forced, no paths",
         [](Config c) {
             const auto& cc = *c.chromecast();
             return cc.isEnabled && cc.forceMediaUrl && !cc.credentialsPath && !cc.videoConfigPath;
         }},
        {"no analytics", [](Config c) { return !c.analytics(); }},
        {"all features granted but fewer ads, none premium",
         [](Config c) {
             // Fewer ads is the one feature checked here that starts as not granted. It reads as a
             // benefit the viewer has to be given, while hd starts as granted. No denial hook is
             // set until the configuration is adapted.
             auto f = c.features();
             return !f.onAccessDenied &&
                    !f.access(zel::ZelFeatureType::lessAdvertisement)->accessGranted &&
                    f.access(zel::ZelFeatureType::hd)->accessGranted &&
                    !f.access(zel::ZelFeatureType::dvr)->isPremium;
         }},
        {"endscreen off, 10 s, template 1, nothing related",
         [](Config c) {
             const auto& e = *c.endscreen();
             return !e.isEnabled && !e.isCountdownEnabled && e.countdown == 10.0 &&
                    e.template_ == 1 && !e.related && !e.delegate && !e.onReplay;
         }},
        {"no custom messages", [](Config c) { return !c.customMessageProvider()->customMessages; }},
        {"watermark off, no path, top right",
         [](Config c) {
             const auto& w = *c.watermark();
             return !w.isEnabled && !w.path && w.position == zel::ZelWatermark::Position::topRight;
         }},
        {"no correlatedUrl", [](Config c) { return !c.correlatedUrl(); }},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.holds(*config)) << c.field;
    }
}

TEST(ZelPlayerConfigTest, StreamUrlReachesTheDirectProviderInput) {
    struct Case {
        // Takes both text and a parsed Url, so the table runs both forms through the same create
        // call.
        zel::ZelURLConvertible streamUrl;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"https://cdn.example/live/master.m3u8", "https://cdn.example/live/master.m3u8"},
        {"http://cdn.example", "http://cdn.example/"},
        {*zel::platform::Url::parse("https://cdn.example/a.m3u8?b=1"),
         "https://cdn.example/a.m3u8?b=1"},
        {"", std::nullopt},
        {"https://cdn.example/with space.m3u8", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.value_or("(none)"));
        auto config = ZelPlayerConfig::create(c.streamUrl);
        // Has to be an ASSERT, because the next block dereferences the URL. On a mismatch it
        // leaves the whole test, so later cases do not run.
        ASSERT_EQ(config->streamUrl().has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(config->streamUrl()->absoluteString(), *c.expected);
        }
        const JsonValue value = c.expected ? JsonValue(*c.expected) : JsonValue(nullptr);
        EXPECT_EQ(config->streamUrlProviderInput(),
                  (zel::ZelStreamUrlProviderInput{"Base", JsonObject{{"streamUrl", value}}}));
    }
}

TEST(ZelPlayerConfigTest, InitialiserTakesOverOrReplacesByField) {
    // These settings are shared pointers, and the checks below compare the pointers. They pass
    // when the configuration adopts the very object it was given; a copy with equal contents would
    // fail.
    auto status = std::make_shared<ZelPlayerConfig::Status>();
    auto options = std::make_shared<zel::ZelPlaybackOptions>();
    auto scheme = std::make_shared<zel::ZelPlayerControlsScheme>();
    auto heartbeat = zel::ZelHeartbeat::create(std::nullopt, std::nullopt, std::nullopt, false, 60,
                                               std::nullopt, zel::ZelUrlRequestMethod::post);
    auto ads = std::make_shared<zel::ZelAdvertisement>();
    auto quality = std::make_shared<zel::ZelStreamQuality>();
    auto dvr = std::make_shared<zel::ZelDVR>(false, 0);
    auto drm = std::make_shared<zel::ZelDRM>();
    auto cast = std::make_shared<zel::ZelChromeCastConfig>();
    auto endscreen = std::make_shared<zel::ZelEndscreen>();
    auto watermark = std::make_shared<zel::ZelWatermark>();
    zel::ZelPlayerColors colors;
    colors.label = zel::ZelPlayerColors::Color{1, 0, 0, 1};
    ZelPlayerConfig::MetaData metaData;
    metaData.title = "Final";
    // Names dvr as a premium feature. The default configuration reports dvr as not premium, so the
    // isPremium check below proves that this object replaced the default.
    zel::ZelFeatureConfig features(std::vector<std::string>{"dvr"});
    const std::vector<zel::ZelAnalyticsConfig> analytics = {{"tracker", JsonObject{{"k", 1}}}};
    const std::map<std::string, std::string> messages = {{"error1001", "custom"}};

    // Gives all 21 arguments in the order of create. Several neighbours have related types, so the
    // checks below read each one back through its own accessor to catch a swapped pair.
    auto config = ZelPlayerConfig::create(
        42, zel::platform::Url::parse("https://cfg.example/video/42"), "https://cdn.example/a.m3u8",
        2, status, options, colors, scheme, metaData, heartbeat, ads, quality, dvr, drm, cast,
        analytics, "https://related.example", features, endscreen, messages, watermark);

    EXPECT_EQ(config->id(), 42);
    EXPECT_EQ(config->configPath()->absoluteString(), "https://cfg.example/video/42");
    EXPECT_EQ(config->theme(), 2);
    EXPECT_EQ(config->status(), status);
    EXPECT_EQ(config->playbackOptions(), options);
    EXPECT_EQ(config->colors(), colors);
    EXPECT_EQ(config->playerControlsScheme(), scheme);
    EXPECT_EQ(config->metaData()->title, "Final");
    EXPECT_EQ(config->heartbeat(), heartbeat);
    EXPECT_EQ(config->advertisement(), ads);
    EXPECT_EQ(config->quality(), quality);
    EXPECT_EQ(config->dvr(), dvr);
    EXPECT_EQ(config->drm(), drm);
    EXPECT_EQ(config->chromecast(), cast);
    EXPECT_EQ(config->analytics(), analytics);
    EXPECT_EQ(config->correlatedUrl(), "https://related.example");
    EXPECT_TRUE(config->features().access(zel::ZelFeatureType::dvr)->isPremium);
    EXPECT_EQ(config->endscreen(), endscreen);
    EXPECT_EQ(config->watermark(), watermark);
    // The configuration keeps its own provider and hands it exactly the given messages.
    EXPECT_EQ(config->customMessageProvider()->customMessages, messages);
    // Layouts and control positions have no argument in create, so they stay empty even when
    // everything else is supplied.
    EXPECT_TRUE(config->uiElementLayouts().empty());
    EXPECT_FALSE(config->controlElementPositions());
}

TEST(ZelPlayerConfigTest, SettingsAreSharedAndValuesAreCopied) {
    auto config = ZelPlayerConfig::create("https://cdn.example/a.m3u8");

    // The accessor hands out the configuration's own object, so a write through it is seen by the
    // next call without a setter.
    config->dvr()->size = 120;
    EXPECT_EQ(config->dvr()->size, 120u);

    // value_or builds a separate value, so setting its title leaves the configuration without
    // metadata. The change arrives when setMetaData passes it back.
    auto metaData = config->metaData().value_or(ZelPlayerConfig::MetaData{});
    metaData.title = "changed";
    EXPECT_FALSE(config->metaData());
    config->setMetaData(metaData);
    EXPECT_EQ(config->metaData()->title, "changed");

    // This is a copy as well: renaming its providerClass leaves "Base" in the configuration.
    auto input = *config->streamUrlProviderInput();
    input.providerClass = "StreamAccess";
    EXPECT_EQ(config->streamUrlProviderInput()->providerClass, "Base");

    // A settings object the configuration always has cannot be cleared through its setter.
    auto status = config->status();
    config->setStatus(nullptr);
    EXPECT_EQ(config->status(), status);
    auto replacement = std::make_shared<ZelPlayerConfig::Status>();
    replacement->isLive = false;
    config->setStatus(replacement);
    EXPECT_FALSE(config->status()->isLive);
}

TEST(ZelPlayerConfigTest, FeatureItemsAreTheConfigurationsOwnSettingsInOrder) {
    auto config = ZelPlayerConfig::create("https://cdn.example/a.m3u8");
    auto items = config->featureItems();
    ASSERT_EQ(items.size(), 4u);
    // Casting to the common base makes the pointers comparable. Equal pointers mean that the list
    // refers to the live settings, so changing an item changes the configuration. The order is
    // DVR, advertisement, quality, casting.
    EXPECT_EQ(items[0], std::static_pointer_cast<zel::ZelFeature>(config->dvr()));
    EXPECT_EQ(items[1], std::static_pointer_cast<zel::ZelFeature>(config->advertisement()));
    EXPECT_EQ(items[2], std::static_pointer_cast<zel::ZelFeature>(config->quality()));
    EXPECT_EQ(items[3], std::static_pointer_cast<zel::ZelFeature>(config->chromecast()));

    // Adapting the configuration in place installs the hook in its own feature access.
    auto features = config->features();
    // The features were fetched as a copy, so the denials must be stored with setFeatures before
    // adaptConfig runs; otherwise it would still see the old access.
    features.denyAccess(zel::ZelFeatureType::dvr);
    features.denyAccess(zel::ZelFeatureType::casting);
    config->setFeatures(features);
    // The hook captures this list by reference and stays installed after adaptConfig returns, so
    // the list must outlive later access requests made through the configuration.
    std::vector<zel::ZelFeatureType> denied;
    zel::ZelConfigFeatureAdaption::adaptConfig(
        *config, [&denied](zel::ZelFeatureType type) { denied.push_back(type); });
    EXPECT_FALSE(config->dvr()->enabled);
    EXPECT_EQ(config->dvr()->size, 0u);
    EXPECT_FALSE(config->chromecast()->isEnabled);
    EXPECT_FALSE(config->features().requestAccess(zel::ZelFeatureType::dvr));
    // Both dvr and casting were denied, yet the list holds dvr alone. Adapting switches features
    // off without calling the hook; the explicit requestAccess for dvr is what calls it.
    EXPECT_EQ(denied, std::vector<zel::ZelFeatureType>{zel::ZelFeatureType::dvr});

    // Adapting again without a hook replaces the earlier one. Access is still refused, but nobody
    // is told, so the count stays at 1.
    zel::ZelConfigFeatureAdaption::adaptConfig(*config, nullptr);
    EXPECT_FALSE(config->features().requestAccess(zel::ZelFeatureType::dvr));
    EXPECT_EQ(denied.size(), 1u);
}

TEST(ZelPlayerConfigThemeTest, OnlyThePredefinedNumbersHaveACase) {
    using zel::ZelPlayerConfigTheme;
    // Raw values are 64-bit integers and may lie outside the enum. Both neighbours of the valid
    // range, -1 and 3, must give no case instead of a fallback to the default theme. Valid numbers
    // must also survive the way back through rawValue.
    const std::vector<std::pair<std::int64_t, std::optional<ZelPlayerConfigTheme>>> cases = {
        {0, ZelPlayerConfigTheme::default_},
        {1, ZelPlayerConfigTheme::brelin},
        {2, ZelPlayerConfigTheme::vantor1},
        {3, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& [raw, theme] : cases) {
        EXPECT_EQ(zel::zelPlayerConfigThemeFromRawValue(raw), theme) << raw;
        if (theme) {
            EXPECT_EQ(zel::rawValue(*theme), raw);
        }
    }
}

TEST(ZelPlayerControlOverlayLayoutTest, ControlTypesMatchTheirTextExactly) {
    using Type = zel::ZelPlayerControlType_research;
    // The lookup does no trimming, case folding or joining of spaces: "play button", a doubled
    // space and a leading space each give no case. Changing one of these texts therefore changes
    // which input is recognised.
    const std::vector<std::pair<const char*, std::optional<Type>>> cases = {
        {"Play Button", Type::playButton},
        {"Pause Button", Type::pauseButton},
        {"Play Pause Toggle", Type::playPauseToggle},
        {"Fullscreen Button", Type::fullscreenButton},
        {"Slider", Type::slider},
        {"play button", std::nullopt},
        {"Play  Button", std::nullopt},
        {" Slider", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, type] : cases) {
        EXPECT_EQ(zel::zelPlayerControlTypeResearchFromRawValue(text), type) << text;
        if (type) {
            EXPECT_EQ(zel::rawValue(*type), text);
        }
    }

    // Default-built position and layout objects have each member unset, so a reader can tell a
    // value that was not given from one that was.
    zel::ZelPlayerControlsPositionConfig positions;
    EXPECT_FALSE(positions.bottomLeft || positions.bottomRight || positions.topLeft ||
                 positions.topRight || positions.topMiddle || positions.middleMiddle ||
                 positions.bottomMiddle);
    zel::ZelPlayerLayoutConfig layout;
    EXPECT_FALSE(layout.type || layout.primaryColor || layout.secondaryColor ||
                 layout.tertiaryColor || layout.backgroundColor || layout.selectedImage ||
                 layout.normalImage || layout.selectedLabelText || layout.normalLabelText);
}
