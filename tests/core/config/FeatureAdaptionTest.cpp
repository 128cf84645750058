/*
 * Checks how feature grants shape a player configuration and how the grants themselves are kept. A
 * ZelFeatureConfig holds a list of entries, each with a type, a grant and a premium flag, and
 * ZelConfigFeatureAdaption::adaptConfig() writes the grants into the DVR, ad, quality and cast
 * settings. That is a one-time step: later changes to the grants reach the settings only through
 * another call. The same call installs or clears the hook that requestAccess() runs on a denial.
 * The remaining tests cover the lookup rules, the premium names and the raw values of the types.
 */
#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelChromeCastConfig.hpp"
#include "zel/config/ZelConfigFeatureAdaption.hpp"
#include "zel/config/ZelDVR.hpp"
#include "zel/config/ZelFeatureConfig.hpp"
#include "zel/config/ZelStreamQuality.hpp"

#include <gtest/gtest.h>

#include <map>

using zel::ZelFeatureConfig;
using zel::ZelFeatureType;
using Access = ZelFeatureConfig::FeatureAccess;

namespace {

// The four settings objects of a configuration, in the order of its feature items, set up as a
// document might leave them: DVR and casting switched off, a bitrate list, ordinary and premium
// ads.
struct Settings {
    std::shared_ptr<zel::ZelDVR> dvr = std::make_shared<zel::ZelDVR>(false, 300);
    std::shared_ptr<zel::ZelAdvertisement> advertisement =
        std::make_shared<zel::ZelAdvertisement>();
    std::shared_ptr<zel::ZelStreamQuality> quality = std::make_shared<zel::ZelStreamQuality>();
    std::shared_ptr<zel::ZelChromeCastConfig> chromecast =
        std::make_shared<zel::ZelChromeCastConfig>();

    Settings() {
        // The ids differ between the ordinary and the premium list, so reading them back tells
        // which list is in force after the adaption.
        advertisement->adItems = {{zel::ZelAdSlotType::preroll, "preroll-a", 0, false, "https://a"},
                                  {zel::ZelAdSlotType::postroll, "postroll-a", 0, false, {}}};
        advertisement->premiumAdItems = {
            {zel::ZelAdSlotType::preroll, "preroll-p", 0, false, "https://p"}};
        quality->maxBitrate = 3000;
        // The flags start as {false, true}. They are expected to stay so while hd is granted and
        // to turn into {true, false} when it is denied.
        quality->availableBitrates = {{{"360p", 800, false}, {"1080p", 5000, true}}};
        chromecast->isEnabled = false;
    }

    // The items point to the same objects as the members, so what adaptConfig() changes through
    // them can be read from the members afterwards.
    std::vector<std::shared_ptr<zel::ZelFeature>> featureItems() const {
        return {dvr, advertisement, quality, chromecast};
    }

    // Reads only the ordinary list. A premium id shows up here only when the adaption has put the
    // premium ads in its place.
    std::vector<std::string> adIds() const {
        std::vector<std::string> ids;
        for (const auto& item : advertisement->adItems) {
            ids.push_back(item.id);
        }
        return ids;
    }

    std::vector<bool> bitrateFlags() const {
        std::vector<bool> flags;
        // The list is optional, and the dereference relies on the constructor having filled it.
        for (const auto& entry : *quality->availableBitrates) {
            flags.push_back(entry.enabled);
        }
        return flags;
    }
};

// Starts from the default grants and changes only the listed types, so an empty map gives the
// plain defaults.
ZelFeatureConfig withGrants(const std::map<ZelFeatureType, bool>& grants) {
    ZelFeatureConfig features;
    for (const auto& [type, granted] : grants) {
        granted ? features.grantAccess(type) : features.denyAccess(type);
    }
    return features;
}

} // namespace

TEST(ZelConfigFeatureAdaptionTest, EachFeatureFollowsItsGrant) {
    const std::vector<std::string> ordinaryAds = {"preroll-a", "postroll-a"};
    const std::vector<std::string> premiumAds = {"preroll-p"};
    struct Case {
        const char* name;
        std::map<ZelFeatureType, bool> grants; // over the defaults: lessAdvertisement denied
        bool dvrEnabled;
        // A denial also sets the size to 0, while a grant keeps the 300 from the settings.
        std::uint64_t dvrSize;
        std::vector<std::string> adIds;
        std::vector<bool> bitrateFlags;
        bool castEnabled;
    };
    // The settings start with DVR and casting off, so the default row shows that a grant switches
    // them on and does not just leave them alone. The row that denies everything lists three
    // types, because lessAdvertisement is already denied by default.
    const std::vector<Case> cases = {
        {"defaults", {}, true, 300, ordinaryAds, {false, true}, true},
        {"less advertisement granted",
         {{ZelFeatureType::lessAdvertisement, true}},
         true,
         300,
         premiumAds,
         {false, true},
         true},
        {"dvr denied", {{ZelFeatureType::dvr, false}}, false, 0, ordinaryAds, {false, true}, true},
        {"hd denied", {{ZelFeatureType::hd, false}}, true, 300, ordinaryAds, {true, false}, true},
        {"casting denied",
         {{ZelFeatureType::casting, false}},
         true,
         300,
         ordinaryAds,
         {false, true},
         false},
        {"everything denied",
         {{ZelFeatureType::hd, false},
          {ZelFeatureType::dvr, false},
          {ZelFeatureType::casting, false}},
         false,
         0,
         ordinaryAds,
         {true, false},
         false},
        {"everything granted",
         {{ZelFeatureType::hd, true},
          {ZelFeatureType::lessAdvertisement, true},
          {ZelFeatureType::dvr, true},
          {ZelFeatureType::casting, true}},
         true,
         300,
         premiumAds,
         {false, true},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The adaption changes the settings in place, so each row needs a new set.
        Settings settings;
        auto features = withGrants(c.grants);
        zel::ZelConfigFeatureAdaption::adaptConfig(features, settings.featureItems(), nullptr);
        EXPECT_EQ(settings.dvr->enabled, c.dvrEnabled);
        EXPECT_EQ(settings.dvr->size, c.dvrSize);
        EXPECT_EQ(settings.adIds(), c.adIds);
        EXPECT_EQ(settings.bitrateFlags(), c.bitrateFlags);
        EXPECT_EQ(settings.chromecast->isEnabled, c.castEnabled);
        EXPECT_EQ(settings.chromecast->credentialsPath, std::nullopt);
    }
}

// An emptied list is not the same as the defaults. There lessAdvertisement has an entry that
// denies it, while here it has none and counts as granted, so the premium ad replaces the two
// ordinary ones.
TEST(ZelConfigFeatureAdaptionTest, AFeatureWithoutAnEntryCountsAsGranted) {
    Settings settings;
    ZelFeatureConfig features;
    features.featureAccessMap.clear();
    zel::ZelConfigFeatureAdaption::adaptConfig(features, settings.featureItems(), nullptr);
    EXPECT_TRUE(settings.dvr->enabled);
    EXPECT_EQ(settings.adIds(), std::vector<std::string>{"preroll-p"});
    EXPECT_TRUE(settings.chromecast->isEnabled);
}

TEST(ZelConfigFeatureAdaptionTest, GrantsCountOnlyWhenTheConfigurationIsAdaptedAgain) {
    Settings settings;
    ZelFeatureConfig features;
    features.denyAccess(ZelFeatureType::dvr);
    zel::ZelConfigFeatureAdaption::adaptConfig(features, settings.featureItems(), nullptr);
    EXPECT_FALSE(settings.dvr->enabled);
    EXPECT_EQ(settings.dvr->size, 0u);

    features.grantAccess(ZelFeatureType::dvr);
    features.grantAccess(ZelFeatureType::lessAdvertisement);
    // The new grants alone leave the settings as they were: DVR is still off and both ordinary ads
    // are in place.
    EXPECT_FALSE(settings.dvr->enabled);
    EXPECT_EQ(settings.advertisement->adItems.size(), 2u);

    zel::ZelConfigFeatureAdaption::adaptConfig(features, settings.featureItems(), nullptr);
    EXPECT_TRUE(settings.dvr->enabled);
    // The earlier denial overwrote the 300 with 0, and granting DVR again switches it on without
    // bringing the size back. The old size needs settings that were never adapted under a denial.
    EXPECT_EQ(settings.dvr->size, 0u);
    EXPECT_EQ(settings.adIds(), std::vector<std::string>{"preroll-p"});

    // Adapting a second time with the same grants must give the same ads, although the first pass
    // already replaced the list.
    zel::ZelConfigFeatureAdaption::adaptConfig(features, settings.featureItems(), nullptr);
    EXPECT_EQ(settings.adIds(), std::vector<std::string>{"preroll-p"});
}

TEST(ZelConfigFeatureAdaptionTest, InstallsAndClearsTheAccessDeniedHook) {
    Settings settings;
    ZelFeatureConfig features;
    std::vector<ZelFeatureType> denied;
    zel::ZelConfigFeatureAdaption::adaptConfig(
        features, settings.featureItems(), [&](ZelFeatureType type) { denied.push_back(type); });

    // The hook runs once for every denied request, with no check for repeats: the two denied
    // requests make two entries, and the granted one between them adds none.
    EXPECT_FALSE(features.requestAccess(ZelFeatureType::lessAdvertisement));
    EXPECT_EQ(denied, std::vector<ZelFeatureType>{ZelFeatureType::lessAdvertisement});
    EXPECT_TRUE(features.requestAccess(ZelFeatureType::dvr));
    EXPECT_EQ(denied.size(), 1u);
    EXPECT_FALSE(features.requestAccess(ZelFeatureType::lessAdvertisement));
    EXPECT_EQ(denied.size(), 2u);

    // Passing no hook removes the one installed before. It does not keep it, so a caller has to
    // pass its hook on each adaption.
    zel::ZelConfigFeatureAdaption::adaptConfig(features, settings.featureItems(), nullptr);
    EXPECT_FALSE(features.requestAccess(ZelFeatureType::lessAdvertisement));
    EXPECT_EQ(denied.size(), 2u);
}

// The answer depends on the grant of the first matching entry, or is yes when there is none. The
// premium flag has no part in it.
TEST(ZelFeatureConfigTest, RequestsAnswerFromTheGrantNotFromPremium) {
    struct Case {
        const char* name;
        std::function<void(ZelFeatureConfig&)> setUp;
        ZelFeatureType requested;
        bool answer;
        int hookCalls;
    };
    const std::vector<Case> cases = {
        {"granted by default", [](ZelFeatureConfig&) {}, ZelFeatureType::hd, true, 0},
        {"denied by default", [](ZelFeatureConfig&) {}, ZelFeatureType::lessAdvertisement, false,
         1},
        {"denied and not premium",
         [](ZelFeatureConfig& f) { f.denyAccess(ZelFeatureType::casting); },
         ZelFeatureType::casting, false, 1},
        {"premium and granted",
         [](ZelFeatureConfig& f) { f = ZelFeatureConfig(std::vector<std::string>{"dvr"}); },
         ZelFeatureType::dvr, true, 0},
        {"unknown to the map", [](ZelFeatureConfig& f) { f.featureAccessMap.clear(); },
         ZelFeatureType::lessAdvertisement, true, 0},
        {"first entry decides",
         [](ZelFeatureConfig& f) {
             // The default entry for dvr stays in the list behind this one, so the type appears
             // twice with opposite grants and the denial in front wins.
             f.featureAccessMap.insert(f.featureAccessMap.begin(),
                                       {ZelFeatureType::dvr, false, false});
         },
         ZelFeatureType::dvr, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZelFeatureConfig features;
        c.setUp(features);
        std::vector<ZelFeatureType> calls;
        // Set after setUp, because one row assigns a whole new configuration and would discard a
        // hook installed earlier.
        features.onAccessDenied = [&](ZelFeatureType type) { calls.push_back(type); };
        EXPECT_EQ(features.requestAccess(c.requested), c.answer);
        // Builds as many copies of the requested type as calls are expected, so 0 gives an empty
        // list and 1 a single entry.
        EXPECT_EQ(calls, std::vector<ZelFeatureType>(c.hookCalls, c.requested));
    }

    ZelFeatureConfig withoutHook;
    // A denial without a hook just answers no. Calling an empty std::function would throw, so the
    // hook has to be checked first.
    EXPECT_FALSE(withoutHook.requestAccess(ZelFeatureType::lessAdvertisement));
}

TEST(ZelFeatureConfigTest, PremiumFeaturesFromTheDocumentList) {
    // The order of the entries matters as well, since the lists are compared element by element
    // and the loop below pairs them by index.
    const std::vector<Access> defaults = {{ZelFeatureType::hd, true, false},
                                          {ZelFeatureType::lessAdvertisement, false, false},
                                          {ZelFeatureType::dvr, true, false},
                                          {ZelFeatureType::casting, true, false}};
    EXPECT_EQ(ZelFeatureConfig().featureAccessMap, defaults);
    EXPECT_EQ(ZelFeatureConfig(std::nullopt).featureAccessMap, defaults);
    EXPECT_FALSE(ZelFeatureConfig().onAccessDenied);

    struct Case {
        std::vector<std::string> names;
        std::vector<bool> premium; // hd, advertisement, dvr, casting
    };
    // Names count only when they match a raw value exactly. In the second row "hd" sets its flag
    // once despite the repetition, and "HD" and "4k" are ignored. In the fourth row nothing
    // matches, since the raw value of lessAdvertisement is "advertisement".
    const std::vector<Case> cases = {
        {{}, {false, false, false, false}},
        {{"hd", "hd", "HD", "4k"}, {true, false, false, false}},
        {{"advertisement", "casting"}, {false, true, false, true}},
        {{"lessAdvertisement", "Dvr", "dvr "}, {false, false, false, false}},
        {{"casting", "dvr", "advertisement", "hd"}, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        ZelFeatureConfig features(c.names);
        // Stops the test before the loop would index past a shorter list.
        ASSERT_EQ(features.featureAccessMap.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(features.featureAccessMap[i].type, defaults[i].type);
            // Being premium leaves the default grant as it is: a premium advertisement entry is
            // still denied.
            EXPECT_EQ(features.featureAccessMap[i].accessGranted, defaults[i].accessGranted);
            EXPECT_EQ(features.featureAccessMap[i].isPremium, c.premium[i]);
        }
    }
}

TEST(ZelFeatureConfigTest, GrantAndDenyKeepThePremiumFlagAndIgnoreMissingTypes) {
    ZelFeatureConfig features(std::vector<std::string>{"advertisement"});
    features.grantAccess(ZelFeatureType::lessAdvertisement);
    EXPECT_EQ(features.access(ZelFeatureType::lessAdvertisement),
              (Access{ZelFeatureType::lessAdvertisement, true, true}));
    features.denyAccess(ZelFeatureType::lessAdvertisement);
    EXPECT_EQ(features.access(ZelFeatureType::lessAdvertisement),
              (Access{ZelFeatureType::lessAdvertisement, false, true}));

    features.featureAccessMap.clear();
    // With no entry for the type, granting changes nothing and adds nothing to the list.
    features.grantAccess(ZelFeatureType::hd);
    EXPECT_TRUE(features.featureAccessMap.empty());
}

TEST(ZelFeatureTypeTest, RawValuesMatchExactly) {
    const std::pair<ZelFeatureType, std::string_view> raw[] = {
        {ZelFeatureType::hd, "hd"},
        {ZelFeatureType::lessAdvertisement, "advertisement"},
        {ZelFeatureType::dvr, "dvr"},
        {ZelFeatureType::casting, "casting"},
    };
    // Each pair is checked in both directions, so the two conversions cannot drift apart.
    for (const auto& [type, text] : raw) {
        EXPECT_EQ(zel::rawValue(type), text);
        EXPECT_EQ(zel::zelFeatureTypeFromRawValue(text), type);
    }
    // The name of the enumerator is not its raw value, and neither a different case nor a trailing
    // space is tolerated.
    for (const char* other : {"HD", "lessAdvertisement", "", "dvr ", "airplay"}) {
        EXPECT_EQ(zel::zelFeatureTypeFromRawValue(other), std::nullopt) << other;
    }
}
