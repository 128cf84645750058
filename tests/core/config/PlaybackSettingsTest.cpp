/*
 * Checks the settings objects for stream quality, DVR, casting and playback options. Reader
 * functions turn a JSON dictionary, or a null pointer, into an object and fall back to defaults
 * for values they cannot use. adaptTo then changes such an object in place, depending on whether
 * the feature is allowed. That step cannot always be undone, so the tests also pin down which
 * values survive a denial and which are lost.
 */
#include "zel/config/ZelChromeCastConfig.hpp"
#include "zel/config/ZelDVR.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelStreamQuality.hpp"
#include "zel/core/config/SettingsReaders.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using zel::ZelFeatureType;
using Bitrate = zel::ZelStreamQuality::Bitrate;
using Bitrates = std::vector<Bitrate>;

namespace {

// The parsed document is gone once this returns, so the settings object must own whatever it took
// from it.
std::shared_ptr<zel::ZelStreamQuality> quality(const char* json) {
    auto dict = nlohmann::json::parse(json);
    return zel::readStreamQuality(&dict);
}

} // namespace

TEST(ZelStreamQualityTest, ReaderKeepsUsableLabelsInDocumentOrder) {
    // A null dictionary still yields an object with defaults, never a null pointer.
    auto none = zel::readStreamQuality(nullptr);
    EXPECT_FALSE(none->enabled);
    EXPECT_EQ(none->startIndex, 0u);
    EXPECT_EQ(none->maxBitrate, 0u);
    EXPECT_FALSE(none->availableBitrates);
    EXPECT_EQ(none->type(), ZelFeatureType::hd);

    struct Case {
        const char* dict;
        bool enabled;
        std::uint64_t maxBitrate;
        // std::nullopt means there was no usable list; an empty list means there was one, but no
        // entry in it was kept.
        std::optional<Bitrates> bitrates;
    };
    // A bad field drops only its own entry: in the second row just "c" survives, as 1200.0 is a
    // whole number, while "800", -1, 1.5 and null are not accepted as bitrates. An element that is
    // no object, like "720p" in the sixth row, voids the whole list.
    const std::vector<Case> cases = {
        {R"({"enabled": true, "maxBitrate": 3000, "labels": [
              {"label": "360p", "bitrate": 800}, {"label": "720p", "bitrate": 2500},
              {"label": "1080p", "bitrate": 5000}]})",
         true, 3000, Bitrates{{"360p", 800, true}, {"720p", 2500, true}, {"1080p", 5000, true}}},
        {R"({"labels": [{"label": "a", "bitrate": "800"}, {"label": "b", "bitrate": -1},
              {"bitrate": 900}, {"label": 4, "bitrate": 1}, {"label": "c", "bitrate": 1200.0},
              {"label": "d", "bitrate": 1.5}, {"label": "e", "bitrate": null}]})",
         false, 0, Bitrates{{"c", 1200, true}}},
        {R"({"labels": []})", false, 0, Bitrates{}},
        {R"({"labels": [{"bitrate": 800}]})", false, 0, Bitrates{}},
        {R"({"labels": {"label": "360p", "bitrate": 800}})", false, 0, std::nullopt},
        {R"({"labels": [{"label": "360p", "bitrate": 800}, "720p"]})", false, 0, std::nullopt},
        {R"({"enabled": 1, "maxBitrate": 3000.0})", true, 3000, std::nullopt},
        {R"({"enabled": "true", "maxBitrate": -3000})", false, 0, std::nullopt},
        {R"({"maxBitrate": "3000"})", false, 0, std::nullopt},
        {R"({"startIndex": 2})", false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dict);
        auto q = quality(c.dict);
        EXPECT_EQ(q->enabled, c.enabled);
        EXPECT_EQ(q->maxBitrate, c.maxBitrate);
        EXPECT_EQ(q->availableBitrates, c.bitrates);
        // The reader does not take startIndex from the document: the last row supplies 2 and still
        // ends with 0.
        EXPECT_EQ(q->startIndex, 0u);
    }
}

TEST(ZelStreamQualityTest, DeniedHighDefinitionEnablesExactlyTheBitratesUpToTheMaximum) {
    auto q = quality(R"({"enabled": true, "maxBitrate": 3000, "labels": [
        {"label": "360p", "bitrate": 800}, {"label": "720p", "bitrate": 3000},
        {"label": "1080p", "bitrate": 5000}]})");
    (*q->availableBitrates)[0].enabled = false;
    // Set by hand to a value other than the default, so that the later check can show that adaptTo
    // keeps it.
    q->startIndex = 1;

    // Permission changes nothing in the list, so the 360p entry switched off above stays off.
    q->adaptTo(true);
    EXPECT_EQ(q->availableBitrates,
              (Bitrates{{"360p", 800, false}, {"720p", 3000, true}, {"1080p", 5000, true}}));

    // A denial sets each flag anew from the bitrate and the maximum, limit included: 800 and 3000
    // are on, 5000 is off. This also switches 360p back on, so an earlier manual choice is lost.
    q->adaptTo(false);
    EXPECT_EQ(q->availableBitrates,
              (Bitrates{{"360p", 800, true}, {"720p", 3000, true}, {"1080p", 5000, false}}));
    EXPECT_TRUE(q->enabled);
    EXPECT_EQ(q->startIndex, 1u);
    EXPECT_EQ(q->maxBitrate, 3000u);

    // After a denial an empty list turns into no list at all.
    auto empty = quality(R"({"labels": []})");
    empty->adaptTo(false);
    EXPECT_FALSE(empty->availableBitrates);
    auto absent = quality(R"({})");
    absent->adaptTo(false);
    EXPECT_FALSE(absent->availableBitrates);
}

TEST(ZelDVRTest, ConstructorDefaultsAndAdaption) {
    zel::ZelDVR defaults;
    EXPECT_TRUE(defaults.enabled);
    EXPECT_EQ(defaults.size, 600u);
    EXPECT_EQ(defaults.type(), ZelFeatureType::dvr);
    // An explicit size of 0 is kept and not replaced by 600.
    zel::ZelDVR given(false, 0);
    EXPECT_FALSE(given.enabled);
    EXPECT_EQ(given.size, 0u);

    zel::ZelDVR fromDocument(false, std::nullopt); // "allowDVR": false
    fromDocument.adaptTo(true);
    EXPECT_TRUE(fromDocument.enabled);
    EXPECT_EQ(fromDocument.size, 600u);

    // A denial overwrites the size with 0. Allowing the feature again restores only the flag, so
    // the object ends up enabled with size 0 and the earlier 600 is lost.
    fromDocument.adaptTo(false);
    EXPECT_FALSE(fromDocument.enabled);
    EXPECT_EQ(fromDocument.size, 0u);
    fromDocument.adaptTo(true);
    EXPECT_TRUE(fromDocument.enabled);
    EXPECT_EQ(fromDocument.size, 0u);
}

TEST(ZelChromeCastConfigTest, ReaderAndAdaption) {
    struct Case {
        const char* dict;
        bool isEnabled;
        bool forceMediaUrl;
        std::optional<std::string> credentialsPath;
    };
    // Values that are no booleans fall back to the default true: this holds for the text "false"
    // and the number 2, whereas 0 counts as false. The credentialsUrl key fills credentialsPath,
    // but only from a string.
    const std::vector<Case> cases = {
        {R"({})", true, true, std::nullopt},
        {R"({"enabled": false, "forceMediaUrl": 0, "credentialsUrl": "https://c/t"})", false, false,
         "https://c/t"},
        {R"({"enabled": "false", "forceMediaUrl": 2, "credentialsUrl": 12})", true, true,
         std::nullopt},
        {R"({"credentialsUrl": null, "videoConfigPath": "https://x", "videoConfigUrl": "y"})", true,
         true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dict);
        auto dict = nlohmann::json::parse(c.dict);
        auto cast = zel::readChromeCastConfig(&dict);
        EXPECT_EQ(cast->isEnabled, c.isEnabled);
        EXPECT_EQ(cast->forceMediaUrl, c.forceMediaUrl);
        EXPECT_EQ(cast->credentialsPath, c.credentialsPath);
        // Stays empty even in the last row, which supplies both videoConfigPath and
        // videoConfigUrl; the reader ignores them.
        EXPECT_FALSE(cast->videoConfigPath);
    }

    auto none = zel::readChromeCastConfig(nullptr);
    EXPECT_TRUE(none->isEnabled);
    EXPECT_TRUE(none->forceMediaUrl);
    EXPECT_FALSE(none->credentialsPath);
    EXPECT_EQ(none->type(), ZelFeatureType::casting);

    auto cast = zel::ZelChromeCastConfig::create(zel::JsonObject{
        {"enabled", true}, {"forceMediaUrl", false}, {"credentialsUrl", "https://c"}});
    cast->videoConfigPath = "https://config";
    // The denial clears isEnabled but keeps both paths, so allowing the feature again needs no new
    // document.
    cast->adaptTo(false);
    EXPECT_FALSE(cast->isEnabled);
    EXPECT_FALSE(cast->forceMediaUrl);
    EXPECT_EQ(cast->credentialsPath, "https://c");
    EXPECT_EQ(cast->videoConfigPath, "https://config");
    cast->adaptTo(true);
    EXPECT_TRUE(cast->isEnabled);

    auto fromNothing = zel::ZelChromeCastConfig::create(std::nullopt);
    EXPECT_TRUE(fromNothing->isEnabled);
    EXPECT_TRUE(fromNothing->forceMediaUrl);
}

TEST(ZelPlaybackOptionsTest, StartsWithoutAutoplayOrStartDate) {
    zel::ZelPlaybackOptions options;
    // Without a start date the member is empty and holds no default moment, so test it before
    // reading it.
    EXPECT_FALSE(options.autoplay);
    EXPECT_FALSE(options.startDate);
}
