/*
 * Checks how advertisement settings are built from JSON, from a single ad item up to the whole
 * block, and how the finished settings swap their regular ad list for the premium one. The reader
 * tests are tables: a row holds a JSON text and the expected result, and a loop parses and
 * compares them. What they mainly pin down is how far a wrongly typed value reaches: a bad scalar
 * falls back to its own default, while a bad list entry discards its whole list. The last test
 * enters through the public create function with in-memory maps instead of parsed text.
 */
#include "zel/config/ZelAdvertisement.hpp"
#include "zel/core/config/ZelAdvertisementItemReader.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <map>

using zel::ZelAdSlotType;
using zel::ZelAdvertisementItem;

TEST(ZelAdvertisementItemTest, ReadsEachKeyOnItsOwn) {
    struct Case {
        const char* dict;
        ZelAdvertisementItem expected;
    };
    // Numbers and booleans convert only when nothing is lost: 30.0 is read as 30 but 30.5 leaves
    // time at 0, and loop accepts 1 as true but not 2. Text is not converted, so "30" and "true"
    // also leave the defaults.
    const std::vector<Case> cases = {
        {R"({})", {ZelAdSlotType::inVideo, "", 0, false, std::nullopt}},
        {R"({"id": "preroll-1", "time": 30, "loop": true, "url": "https://ads/tag"})",
         {ZelAdSlotType::inVideo, "preroll-1", 30, true, "https://ads/tag"}},
        {R"({"id": 5, "time": "30", "loop": "true", "url": 7})",
         {ZelAdSlotType::inVideo, "", 0, false, std::nullopt}},
        {R"({"time": 30.0, "loop": 1})", {ZelAdSlotType::inVideo, "", 30, true, std::nullopt}},
        {R"({"time": 30.5, "loop": 2, "id": null})",
         {ZelAdSlotType::inVideo, "", 0, false, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dict);
        auto dict = nlohmann::json::parse(c.dict);
        EXPECT_EQ(zel::readAdvertisementItem(&dict, ZelAdSlotType::inVideo), c.expected);
    }
    // A null pointer means the item is absent. The result still carries the slot passed in,
    // because the slot comes from the caller and not from the JSON.
    EXPECT_EQ(zel::readAdvertisementItem(nullptr, ZelAdSlotType::postroll),
              (ZelAdvertisementItem{ZelAdSlotType::postroll, "", 0, false, std::nullopt}));
}

TEST(ZelAdvertisementTest, StartingValuesAndLessAdvertisement) {
    zel::ZelAdvertisement ads;
    EXPECT_FALSE(ads.enabled);
    EXPECT_EQ(ads.client, zel::ZelAdvertisementClient::ima);
    EXPECT_FALSE(ads.skipEnabled);
    // The reader tests below expect this same value whenever skipTime is missing or not a whole
    // number.
    EXPECT_EQ(ads.skipTime, 2147483647);
    EXPECT_FALSE(ads.pauseEnabled);
    EXPECT_TRUE(ads.adItems.empty());
    EXPECT_TRUE(ads.premiumAdItems.empty());
    EXPECT_FALSE(ads.triggerUrlPath);
    EXPECT_EQ(ads.type(), zel::ZelFeatureType::lessAdvertisement);

    const ZelAdvertisementItem preroll{ZelAdSlotType::preroll, "preroll", 0, false, "https://a"};
    const ZelAdvertisementItem postroll{ZelAdSlotType::postroll, "postroll", 0, false, {}};
    const ZelAdvertisementItem premium{ZelAdSlotType::preroll, "premium", 0, false, "https://p"};
    ads.adItems = {preroll, postroll};
    ads.premiumAdItems = {premium};
    // With false the list stays as it is, even though a premium list is present.
    ads.adaptTo(false);
    EXPECT_EQ(ads.adItems, (std::vector<ZelAdvertisementItem>{preroll, postroll}));
    // With true the premium list replaces the regular one; nothing is merged, so preroll and
    // postroll are both gone.
    ads.adaptTo(true);
    EXPECT_EQ(ads.adItems, std::vector<ZelAdvertisementItem>{premium});
    // Adapting twice must give the same result as once, so the premium list has to survive the
    // first call.
    ads.adaptTo(true);
    EXPECT_EQ(ads.adItems, std::vector<ZelAdvertisementItem>{premium});

    // An empty premium list still replaces the current one, which leaves no ads rather than
    // keeping the previous list.
    ads.premiumAdItems.clear();
    ads.adaptTo(true);
    EXPECT_TRUE(ads.adItems.empty());

    EXPECT_EQ(zel::rawValue(zel::ZelAdvertisementClient::ima), "ima");
    EXPECT_EQ(zel::zelAdvertisementClientFromRawValue("ima"), zel::ZelAdvertisementClient::ima);
    // Raw values are matched with their exact case.
    EXPECT_EQ(zel::zelAdvertisementClientFromRawValue("IMA"), std::nullopt);
}

namespace {

using Items = std::vector<ZelAdvertisementItem>;

// Leaves loop false and url absent, so a row built with this helper also asserts that the reader
// set neither.
ZelAdvertisementItem item(ZelAdSlotType slot, std::string id, std::int64_t time = 0) {
    return {slot, std::move(id), time, false, std::nullopt};
}

// The parsed JSON is destroyed on return, so the settings handed back must own their data and not
// point into it.
std::shared_ptr<zel::ZelAdvertisement> readBlock(const char* json) {
    auto dict = nlohmann::json::parse(json);
    return zel::readAdvertisement(&dict);
}

} // namespace

TEST(ZelAdvertisementTest, BlockReaderKeepsSlotOrderAndSkipsMistypedLists) {
    struct Case {
        const char* dict;
        Items adItems;
        Items premiumAdItems;
    };
    // The expected order follows the slot and not the JSON: prerolls come first even where
    // postrolls or invideos are written before them. A list that is an object is skipped alone,
    // and the text entry "mid2" drops the valid "mid" beside it. A mistyped time only resets that
    // field, so the item stays with time 0.
    const std::vector<Case> cases = {
        {R"({"postrolls": [{"id": "post"}], "prerolls": [{"id": "pre1"}, {"id": "pre2"}]})",
         {item(ZelAdSlotType::preroll, "pre1"), item(ZelAdSlotType::preroll, "pre2"),
          item(ZelAdSlotType::postroll, "post")},
         {}},
        {R"({"prerolls": [{"id": "pre"}], "invideos": {"id": "mid"}, "postrolls": [{"id": "post"}]})",
         {item(ZelAdSlotType::preroll, "pre"), item(ZelAdSlotType::postroll, "post")},
         {}},
        {R"({"invideos": [{"id": "mid", "time": 30}, "mid2"], "postrolls": [{"id": "post"}]})",
         {item(ZelAdSlotType::postroll, "post")},
         {}},
        {R"({"invideos": [{"id": "mid", "time": "30"}, {"id": "mid2", "time": 600}]})",
         {item(ZelAdSlotType::inVideo, "mid"), item(ZelAdSlotType::inVideo, "mid2", 600)},
         {}},
        {R"({"prerolls": [{"id": "pre"}], "premium": {"invideos": [{"id": "p-mid", "time": 60}],
             "prerolls": [{"id": "p-pre"}], "trigger": {"midrolls": [{"id": "t"}]}}})",
         {item(ZelAdSlotType::preroll, "pre")},
         {item(ZelAdSlotType::preroll, "p-pre"), item(ZelAdSlotType::inVideo, "p-mid", 60)}},
        {R"({"premium": [{"prerolls": [{"id": "p-pre"}]}], "prerolls": null})", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dict);
        auto ads = readBlock(c.dict);
        EXPECT_EQ(ads->adItems, c.adItems);
        EXPECT_EQ(ads->premiumAdItems, c.premiumAdItems);
        // One row nests a trigger block inside premium; it must not end up in the top-level
        // trigger map.
        EXPECT_TRUE(ads->trigger.empty());
    }
}

TEST(ZelAdvertisementTest, BlockReaderFlagsClientAndTriggerLists) {
    struct Case {
        const char* dict;
        bool enabled;
        bool skipEnabled;
        std::int64_t skipTime;
        bool pauseEnabled;
        std::map<zel::ZelAdvertisementTrigger, Items> trigger;
    };
    using zel::ZelAdvertisementTrigger;
    // An unknown client name leaves ima in place. In the trigger block an unknown key is passed
    // over and an empty list is kept as an entry, but one key with a mistyped list empties the
    // whole map, including the valid midrolls next to it.
    const std::vector<Case> cases = {
        {R"({})", false, false, 2147483647, false, {}},
        {R"({"enabled": true, "client": "other", "skipEnabled": 1, "skipTime": 5,
             "pauseEnabled": true})",
         true,
         true,
         5,
         true,
         {}},
        {R"({"enabled": "true", "skipEnabled": 2, "skipTime": 5.5, "pauseEnabled": null})",
         false,
         false,
         2147483647,
         false,
         {}},
        {R"({"trigger": {"midrolls": [{"id": "m1"}, {"id": "m2"}], "unknown": [{"id": "u"}],
             "werbeinseln": []}})",
         false,
         false,
         2147483647,
         false,
         {{ZelAdvertisementTrigger::midrolls,
           {item(ZelAdSlotType::trigger, "m1"), item(ZelAdSlotType::trigger, "m2")}},
          {ZelAdvertisementTrigger::werbeinseln, {}}}},
        {R"({"trigger": {"midrolls": [{"id": "m1"}], "invideos": {"id": "i"}}})",
         false,
         false,
         2147483647,
         false,
         {}},
        {R"({"trigger": [{"midrolls": [{"id": "m1"}]}]})", false, false, 2147483647, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dict);
        auto ads = readBlock(c.dict);
        EXPECT_EQ(ads->enabled, c.enabled);
        EXPECT_EQ(ads->client, zel::ZelAdvertisementClient::ima);
        EXPECT_EQ(ads->skipEnabled, c.skipEnabled);
        EXPECT_EQ(ads->skipTime, c.skipTime);
        EXPECT_EQ(ads->pauseEnabled, c.pauseEnabled);
        EXPECT_EQ(ads->trigger, c.trigger);
        // The reader leaves this path unset in every row.
        EXPECT_FALSE(ads->triggerUrlPath);
    }

    // Converts each listed trigger to its raw text and back. A new trigger is only covered once it
    // is added to this list by hand.
    for (auto trigger : {ZelAdvertisementTrigger::invideos, ZelAdvertisementTrigger::splitscreens,
                         ZelAdvertisementTrigger::midrolls, ZelAdvertisementTrigger::werbeinseln}) {
        EXPECT_EQ(zel::zelAdvertisementTriggerFromRawValue(zel::rawValue(trigger)), trigger);
    }
    EXPECT_EQ(zel::zelAdvertisementTriggerFromRawValue("Midrolls"), std::nullopt);
}

TEST(ZelAdvertisementTest, PublicReaderTakesAnyValueMapsAndNone) {
    // Missing input still yields an object holding the defaults, so the result is dereferenced
    // without a null check.
    auto none = zel::ZelAdvertisement::create(std::nullopt);
    EXPECT_FALSE(none->enabled);
    EXPECT_TRUE(none->adItems.empty());

    zel::JsonObject dict{{"enabled", true},
                         {"prerolls", zel::JsonArray{zel::JsonObject{{"id", "pre"}, {"time", 0}}}}};
    auto ads = zel::ZelAdvertisement::create(dict);
    EXPECT_TRUE(ads->enabled);
    // The item's time is 0 both in the map and by default in the helper, so this comparison mainly
    // proves the id and the slot.
    EXPECT_EQ(ads->adItems, Items{item(ZelAdSlotType::preroll, "pre")});
}
