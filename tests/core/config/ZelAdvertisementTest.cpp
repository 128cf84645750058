#include "zel/config/ZelAdvertisement.hpp"
#include "zel/core/config/ZelAdvertisementItemReader.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using zel::ZelAdSlotType;
using zel::ZelAdvertisementItem;

TEST(ZelAdvertisementItemTest, ReadsEachKeyOnItsOwn) {
    struct Case {
        const char* dict;
        ZelAdvertisementItem expected;
    };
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
    EXPECT_EQ(zel::readAdvertisementItem(nullptr, ZelAdSlotType::postroll),
              (ZelAdvertisementItem{ZelAdSlotType::postroll, "", 0, false, std::nullopt}));
}

TEST(ZelAdvertisementTest, StartingValuesAndLessAdvertisement) {
    zel::ZelAdvertisement ads;
    EXPECT_FALSE(ads.enabled);
    EXPECT_EQ(ads.client, zel::ZelAdvertisementClient::ima);
    EXPECT_FALSE(ads.skipEnabled);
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
    ads.adaptTo(false);
    EXPECT_EQ(ads.adItems, (std::vector<ZelAdvertisementItem>{preroll, postroll}));
    ads.adaptTo(true);
    EXPECT_EQ(ads.adItems, std::vector<ZelAdvertisementItem>{premium});
    ads.adaptTo(true);
    EXPECT_EQ(ads.adItems, std::vector<ZelAdvertisementItem>{premium});

    ads.premiumAdItems.clear();
    ads.adaptTo(true);
    EXPECT_TRUE(ads.adItems.empty());

    EXPECT_EQ(zel::rawValue(zel::ZelAdvertisementClient::ima), "ima");
    EXPECT_EQ(zel::zelAdvertisementClientFromRawValue("ima"), zel::ZelAdvertisementClient::ima);
    EXPECT_EQ(zel::zelAdvertisementClientFromRawValue("IMA"), std::nullopt);
}
