/*
 * Runs whole configuration documents through the parser and inspects the resulting config object.
 * Only a root that is not a JSON object makes the parse fail; below the root, values of the wrong
 * type fall back to defaults, section by section. The helpers turn text into the bytes the parser
 * takes and supply one document address, which reappears in the config path and the Chromecast
 * settings. After the table of single rules come address filtering, extreme input and a full
 * sample document.
 */
#include "zel/core/config/ZelPlayerConfigParser.hpp"
#include "zel/ZelError.hpp"
#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelChromeCastConfig.hpp"
#include "zel/config/ZelCustomMessageProvider.hpp"
#include "zel/config/ZelDRM.hpp"
#include "zel/config/ZelDVR.hpp"
#include "zel/config/ZelEndscreen.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/config/ZelStreamQuality.hpp"
#include "zel/config/ZelWatermark.hpp"
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/session/heartbeat/ZelHeartbeat.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace zel;
using std::chrono::system_clock;

namespace {

const auto documentUrl = *platform::Url::parse("https://config.example.com/videos/4711.json");

// The parser takes raw bytes, so the tests can also feed it sequences that are not valid UTF-8.
std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Creates a new parser for each call, so no state can carry over from one document to the next.
std::shared_ptr<ZelPlayerConfig> parse(const std::string& text) {
    return ZelPlayerConfigParser(documentUrl).parse(bytes(text));
}

// The directory is joined to the file name by literal concatenation, so the macro has to expand to
// a string literal. If the file cannot be opened the result is empty, and the parse then throws
// ZelParseError.
std::string sampleDocument() {
    std::ifstream in(ZEL_EXAMPLES_DIR "/sample-config.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// struct tm counts years from 1900 and months from 0, so May 2020 becomes 120 and 4. timegm reads
// the fields as UTC, where mktime would apply the time zone of the machine running the test.
system_clock::time_point utc(int y, unsigned m, unsigned d, int h, int min) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = static_cast<int>(m) - 1;
    t.tm_mday = static_cast<int>(d);
    t.tm_hour = h;
    t.tm_min = min;
    return system_clock::from_time_t(timegm(&t));
}

} // namespace

// Covers valid JSON of another type, such as a list, null or a number, as well as text that is not
// JSON at all. Both must end in the same exception type.
TEST(ZelPlayerConfigParser, RootThatIsNoObjectFailsTheParse) {
    for (std::string text :
         {"[]", "\"text\"", "null", "12", "not json", "", "{\"a\":", "\xff\xfe"}) {
        EXPECT_THROW(parse(text), ZelParseError) << text;
    }
}

// The sections checked here exist even when the document names none of them, which is why they are
// dereferenced directly. The analytics list is the exception and stays absent.
TEST(ZelPlayerConfigParser, EmptyDocumentGivesEveryDefault) {
    auto config = parse("{}");
    EXPECT_EQ(config->id(), 0);
    EXPECT_EQ(config->theme(), 0);
    EXPECT_FALSE(config->streamUrl());
    EXPECT_EQ(config->configPath(), documentUrl);
    EXPECT_EQ(config->status()->scheduledDate, ZelPlayerConfig::Status::referenceDate);
    // An empty document counts as live but not as a livestream; the two flags are independent.
    EXPECT_TRUE(config->status()->isLive);
    EXPECT_FALSE(config->status()->isLivestream);
    EXPECT_FALSE(config->status()->isDelivered);
    EXPECT_EQ(config->status()->updatePath, "");
    EXPECT_FALSE(config->playbackOptions()->autoplay);
    EXPECT_FALSE(config->playbackOptions()->startDate);
    EXPECT_TRUE(config->dvr()->enabled);
    EXPECT_EQ(config->dvr()->size, 600u);
    EXPECT_FALSE(config->chromecast()->videoConfigPath);
    EXPECT_FALSE(config->analytics());
    EXPECT_TRUE(config->metaData().has_value());
    EXPECT_FALSE(config->metaData()->title);
    ASSERT_TRUE(config->heartbeat());
    EXPECT_FALSE(config->heartbeat()->isEnabled());
    ASSERT_TRUE(config->drm());
    EXPECT_FALSE(config->advertisement()->enabled);
    EXPECT_FALSE(config->endscreen()->isEnabled);
    EXPECT_FALSE(config->watermark()->isEnabled);
    EXPECT_FALSE(config->customMessageProvider()->customMessages);
    EXPECT_EQ(config->streamUrlProviderInput()->providerClass, "Base");
}

TEST(ZelPlayerConfigParser, RootKeysFollowTheTypeRules) {
    struct Case {
        std::string name;
        std::string document;
        // The checks are generic lambdas, and std::function fixes their parameter to a const
        // config.
        std::function<void(const ZelPlayerConfig&)> check;
    };
    // Booleans accept true, false, 1 and 0; other values leave the default, which is on for
    // allowDVR and off for autoplay. Whole numbers may be written as 12.0, but 12.5 and "12" give
    // 0. Dates with an offset are converted, so 18:30 at +02:00 is 16:30 UTC, and a date without
    // one is taken as UTC.
    std::vector<Case> cases{
        {"allowDVR as text keeps DVR on", R"({"allowDVR":"false"})",
         [](auto& c) { EXPECT_TRUE(c.dvr()->enabled); }},
        {"allowDVR as 0 turns it off", R"({"allowDVR":0})",
         [](auto& c) {
             // Switching DVR off leaves its default size in place.
             EXPECT_FALSE(c.dvr()->enabled);
             EXPECT_EQ(c.dvr()->size, 600u);
         }},
        {"autoplay 1", R"({"autoplay":1})",
         [](auto& c) { EXPECT_TRUE(c.playbackOptions()->autoplay); }},
        {"autoplay 2", R"({"autoplay":2})",
         [](auto& c) { EXPECT_FALSE(c.playbackOptions()->autoplay); }},
        {"videoid 12.0", R"({"videoid":12.0})", [](auto& c) { EXPECT_EQ(c.id(), 12); }},
        {"videoid 12.5", R"({"videoid":12.5})", [](auto& c) { EXPECT_EQ(c.id(), 0); }},
        {"videoid as text", R"({"videoid":"12"})", [](auto& c) { EXPECT_EQ(c.id(), 0); }},
        {"casting without chromecast", R"({"casting":{}})",
         [](auto& c) { EXPECT_FALSE(c.chromecast()->videoConfigPath); }},
        {"casting with chromecast carries the document url",
         R"({"casting":{"chromecast":{"enabled":true}}})",
         [](auto& c) { EXPECT_EQ(c.chromecast()->videoConfigPath, documentUrl.absoluteString()); }},
        {"date with offset", R"({"date":"2020-05-01T18:30:00+02:00"})",
         [](auto& c) { EXPECT_EQ(c.status()->scheduledDate, utc(2020, 5, 1, 16, 30)); }},
        {"date with blank", R"({"date":"2020-05-01 18:30:00"})",
         [](auto& c) { EXPECT_EQ(c.status()->scheduledDate, utc(2020, 5, 1, 18, 30)); }},
        {"bare date keeps reference but reaches metadata",
         R"({"date":"2020-05-01","metaInformation":{}})",
         [](auto& c) {
             // A date without a time does not set the schedule, which keeps its reference value.
             EXPECT_EQ(c.status()->scheduledDate, ZelPlayerConfig::Status::referenceDate);
             EXPECT_TRUE(c.metaData().has_value());
         }},
        {"status flags",
         R"({"isLive":false,"isLivestream":true,"isDelivered":1,"pathToIsLive":"https://s.example/x"})",
         [](auto& c) {
             EXPECT_FALSE(c.status()->isLive);
             EXPECT_TRUE(c.status()->isLivestream);
             EXPECT_TRUE(c.status()->isDelivered);
             EXPECT_EQ(c.status()->updatePath, "https://s.example/x");
         }},
        {"skin without theme still reads colours", R"({"skin":{"colors":{"label":"#00FF00"}}})",
         [](auto& c) {
             // Theme and colours are read independently, so a missing theme does not hide the
             // colours.
             EXPECT_EQ(c.theme(), 0);
             ASSERT_TRUE(c.colors());
             EXPECT_TRUE(c.colors()->label);
         }},
        {"skin that is no object", R"({"skin":[1]})",
         [](auto& c) {
             EXPECT_EQ(c.theme(), 0);
             // The colours object exists even when the skin is unusable; only its entries are
             // unset.
             EXPECT_FALSE(c.colors()->label);
         }},
        {"theme", R"({"skin":{"theme":2}})", [](auto& c) { EXPECT_EQ(c.theme(), 2); }},
        {"provider info without class changes nothing",
         R"({"streamUrl":"https://cdn.example/a.m3u8","streamUrlProviderInfo":{"data":{"x":1}}})",
         [](auto& c) {
             // Without a provider class the whole info block is ignored, including its data, and
             // the input still holds the document's stream address.
             auto input = *c.streamUrlProviderInput();
             EXPECT_EQ(input.providerClass, "Base");
             // The parameter is declared auto, so the type of the value is dependent and get needs
             // the template keyword to be parsed as a template call.
             EXPECT_EQ(*input.data->at("streamUrl").template get<std::string>(),
                       "https://cdn.example/a.m3u8");
         }},
        {"provider class without data keeps the data",
         R"({"streamUrl":"https://cdn.example/a.m3u8","streamUrlProviderInfo":{"providerClass":"StreamAccess"}})",
         [](auto& c) {
             // Naming a class without data changes the class only; the default data with the
             // stream address is kept.
             auto input = *c.streamUrlProviderInput();
             EXPECT_EQ(input.providerClass, "StreamAccess");
             EXPECT_TRUE(input.data->count("streamUrl"));
         }},
        {"provider class with data",
         R"({"streamUrlProviderInfo":{"providerClass":"StreamAccess","data":{"authorization":"k"}}})",
         [](auto& c) {
             // Data given along with a class replaces the default data instead of being merged,
             // hence exactly one entry.
             auto input = *c.streamUrlProviderInput();
             EXPECT_EQ(input.data->size(), 1u);
             EXPECT_EQ(*input.data->at("authorization").template get<std::string>(), "k");
         }},
        {"analytics entries in order",
         R"({"analytics":[{"siteId":1},{"handler":7,"x":2},{"handler":"console"}]})",
         [](auto& c) {
             // A failed ASSERT returns from this lambda only, so the remaining rows still run, and
             // it guards the indexing below.
             ASSERT_TRUE(c.analytics());
             ASSERT_EQ(c.analytics()->size(), 3u);
             EXPECT_EQ((*c.analytics())[0].type, "");
             EXPECT_TRUE((*c.analytics())[0].customData->count("siteId"));
             EXPECT_EQ((*c.analytics())[1].type, "");
             // The handler is a number here: it cannot serve as the type, yet it is still taken
             // out of the custom data.
             EXPECT_FALSE((*c.analytics())[1].customData->count("handler"));
             EXPECT_EQ((*c.analytics())[2].type, "console");
         }},
        {"analytics with one non-object", R"({"analytics":[{"handler":"a"},3]})",
         [](auto& c) { EXPECT_FALSE(c.analytics()); }},
        {"empty analytics list", R"({"analytics":[]})",
         [](auto& c) { EXPECT_FALSE(c.analytics()); }},
        {"custom messages with a non-text value", R"({"customUserMessages":{"a":"b","c":1}})",
         [](auto& c) { EXPECT_FALSE(c.customMessageProvider()->customMessages); }},
        {"premium features", R"({"premiumFeatures":["hd","unknown"]})",
         [](auto& c) {
             // An unknown feature name is skipped and its neighbours still count, whereas a single
             // non-text entry, as in the next row, voids the whole list.
             EXPECT_TRUE(c.features().access(ZelFeatureType::hd)->isPremium);
             EXPECT_FALSE(c.features().access(ZelFeatureType::dvr)->isPremium);
         }},
        {"premium features with a non-text", R"({"premiumFeatures":["hd",1]})",
         [](auto& c) { EXPECT_FALSE(c.features().access(ZelFeatureType::hd)->isPremium); }},
        {"unknown keys and null are ignored",
         R"({"whatever":{"a":[1,2]},"title":null,"videoid":null})",
         [](auto& c) { EXPECT_EQ(c.id(), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The parsed config is a temporary that lives until the end of this statement, long enough
        // for the check but not for keeping a reference to it.
        c.check(*parse(c.document));
    }
}

// Mixes file, ftp and data addresses and a plain path with https ones across the sections. A
// refused address disappears on its own, while the section around it is still read.
TEST(ZelPlayerConfigParser, DocumentAddressesMayOnlyBeWebAddresses) {
    auto config = parse(R"({
        "streamUrl": "file:///etc/passwd",
        "pathToIsLive": "file:///etc/shadow",
        "image": "/etc/hosts",
        "metaInformation": {},
        "watermark": {"enabled": true, "url": "file:///tmp/w.png"},
        "advertisement": {"enabled": true, "prerolls": [{"id": "p", "url": "ftp://ads.example/x"}]},
        "drmData": {"enabled": true, "tokenUrl": "file:///token",
                    "licenseType": {"fairplay": {"certificate": "https://drm.example/c"}}},
        "endscreen": {"enabled": true, "related": [{"id": 1, "image": "data:text/plain,x"},
                                                   {"id": 2}, {"id": 3, "image": ""}]},
        "heartbeat": {"enabled": true, "initializeUrl": "file:///hb/init",
                      "url": "https://hb.example/validate"},
        "casting": {"chromecast": {"enabled": true, "credentialsUrl": "file:///cast/token"}}
    })");
    EXPECT_FALSE(config->streamUrl());
    // The update path is plain text and not optional, so a refused address shows as empty text.
    EXPECT_EQ(config->status()->updatePath, "");
    EXPECT_FALSE(config->metaData()->image);
    EXPECT_FALSE(config->watermark()->path);
    ASSERT_EQ(config->advertisement()->adItems.size(), 1u);
    // The ad item itself stays in the list and loses only its address.
    EXPECT_FALSE(config->advertisement()->adItems[0].url);
    EXPECT_FALSE(config->drm()->tokenUrl);
    // Filtering works per address: the https certificate remains although the token address beside
    // it was dropped.
    EXPECT_TRUE(config->drm()->certificate);
    // A refused image becomes absent, which differs from the entries below that had no image to
    // begin with.
    EXPECT_FALSE(config->endscreen()->related->at(0).imagePath);
    // No image is kept as the empty text, not made absent.
    EXPECT_EQ(config->endscreen()->related->at(1).imagePath, "");
    EXPECT_EQ(config->endscreen()->related->at(2).imagePath, "");
    EXPECT_FALSE(config->heartbeat()->initUrl());
    EXPECT_TRUE(config->heartbeat()->validateUrl());
    ASSERT_TRUE(config->chromecast());
    EXPECT_FALSE(config->chromecast()->credentialsPath);
}

TEST(ZelPlayerConfigParser, HostileDocumentsNeverCrash) {
    // Opening brackets that are never closed, so this text is both very deep and malformed.
    std::string deep(100000, '[');
    // Builds 20000 nested objects that are closed again. Being well-formed, they can get past the
    // syntax check and reach the code that converts custom data.
    std::string deepObject;
    for (int i = 0; i < 20000; ++i)
        deepObject += "{\"a\":";
    deepObject += "1" + std::string(20000, '}');
    // The other rows hold numbers outside the usual ranges, such as 1e400, which no double can
    // represent, and 1.8e19, which is above the signed 64-bit maximum. They also contain a lone
    // surrogate, an escaped NUL and a byte pair that is not valid UTF-8.
    for (const auto& text : std::vector<std::string>{
             deep,
             R"({"analytics":[{"handler":"x","nested":)" + deepObject + "}]}",
             R"({"streamUrlProviderInfo":{"providerClass":"Base","data":{"d":)" + deepObject +
                 "}}}",
             R"({"videoid":1e400,"skin":{"theme":-1e30},"quality":{"maxBitrate":1.8e19}})",
             R"({"title":"\ud800","metaInformation":{"sports":"\u0000"}})",
             "{\"title\":\"\xc3\x28\"}",
         }) {
        try {
            // The result is dropped at once, so a document that is accepted also has its deeply
            // nested values destroyed here. Success and ZelParseError are both fine; any other
            // exception fails the test.
            parse(text);
        } catch (const ZelParseError&) {
        }
    }
    SUCCEED();
}

// The expected values mirror sample-config.json, so a change to that file has to be repeated here.
TEST(ZelPlayerConfigParser, SampleDocumentFieldByField) {
    auto config = parse(sampleDocument());
    EXPECT_EQ(config->id(), 4711);
    EXPECT_EQ(config->streamUrl()->absoluteString(), "http://127.0.0.1:8080/vod/master.m3u8");
    EXPECT_EQ(config->theme(), 0);
    EXPECT_EQ(config->metaData()->title, "Final: Team A vs Team B");
    EXPECT_EQ(config->metaData()->teamB, "Team B");
    EXPECT_EQ(config->metaData()->image, "https://images.example.com/final.jpg");
    // Compared as a UTC instant, so the result does not depend on the local time zone.
    EXPECT_EQ(config->status()->scheduledDate, utc(2026, 5, 1, 16, 30));
    EXPECT_TRUE(config->status()->isDelivered);
    EXPECT_EQ(config->status()->updatePath, "https://api.example.com/events/4711/status");
    EXPECT_TRUE(config->playbackOptions()->autoplay);
    EXPECT_EQ(config->correlatedUrl(), "https://www.example.com/videos/4711");
    EXPECT_EQ(config->playerControlsScheme()->seekButtonSeconds, 15);
    EXPECT_TRUE(config->colors()->sliderSeekbarBuffer);
    EXPECT_EQ(config->quality()->maxBitrate, 3000000u);
    EXPECT_EQ(config->quality()->availableBitrates->size(), 3u);
    EXPECT_TRUE(config->chromecast()->isEnabled);
    EXPECT_EQ(config->chromecast()->credentialsPath, "https://api.example.com/heartbeat/token");
    // This value is the address the parser was constructed with, not one from the sample's
    // Chromecast section.
    EXPECT_EQ(config->chromecast()->videoConfigPath, documentUrl.absoluteString());
    EXPECT_TRUE(config->advertisement()->enabled);
    // Regular and premium items are counted separately, since parsing fills both lists and does
    // not choose between them.
    EXPECT_EQ(config->advertisement()->adItems.size(), 3u);
    EXPECT_EQ(config->advertisement()->premiumAdItems.size(), 1u);
    EXPECT_EQ(config->advertisement()->trigger.size(), 1u);
    EXPECT_TRUE(config->heartbeat()->isEnabled());
    EXPECT_EQ(config->heartbeat()->method(), ZelUrlRequestMethod::post);
    EXPECT_EQ(config->drm()->provider, "verimatrix");
    EXPECT_EQ(config->drm()->certificate->absoluteString(),
              "https://drm.example.com/fairplay/certificate");
    EXPECT_TRUE(config->watermark()->isEnabled);
    EXPECT_EQ(config->watermark()->position, ZelWatermark::Position::topRight);
    EXPECT_TRUE(config->endscreen()->isEnabled);
    EXPECT_EQ(config->endscreen()->related->size(), 2u);
    EXPECT_EQ(config->customMessageProvider()->customMessages->size(), 1u);
    EXPECT_EQ(config->streamUrlProviderInput()->providerClass, "StreamAccess");
    EXPECT_EQ(config->streamUrlProviderInput()->data->at("streamAccessUrl"),
              JsonValue("https://api.example.com/streamaccess/4711"));
    // Stops the test if the list is absent, because the next line dereferences it.
    ASSERT_TRUE(config->analytics());
    EXPECT_EQ((*config->analytics())[0].type, "console");
    EXPECT_TRUE(config->features().access(ZelFeatureType::dvr)->isPremium);
}
