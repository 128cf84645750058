/*
 * Covers the path from the analytics list of a config document to live analytics objects. The
 * reader turns each list entry into a type, taken from its handler key, and custom data holding
 * the remaining keys. The factory then looks up that type among the registered classes and
 * constructs a new instance from the entry, or returns null when nothing matches.
 */
#include "zel/config/ZelAnalyticsFactory.hpp"
#include "zel/core/config/ZelAnalyticsConfigReader.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using zel::JsonObject;
using zel::ZelAnalytics;
using zel::ZelAnalyticsConfig;

namespace {

// Keeps the config it was constructed with, so a test can tell which entry an instance came from.
// The factory's add function receives no key, only the class, so the static type is what it
// registers under.
class CountingAnalytics : public ZelAnalytics {
public:
    static constexpr std::string_view type = "counting";
    explicit CountingAnalytics(const ZelAnalyticsConfig& config) : config(config) {}
    void startTracking(std::shared_ptr<zel::platform::av::MediaPlayer>) override { ++starts; }
    void stopTracking() override { ++stops; }

    ZelAnalyticsConfig config;
    int starts = 0;
    int stops = 0;
};

// Shares its key with the base class in order to collide with it in the factory.
class OtherAnalytics : public CountingAnalytics {
public:
    static constexpr std::string_view type = "counting";
    using CountingAnalytics::CountingAnalytics;
};

} // namespace

TEST(ZelAnalyticsConfigTest, EntriesFromTheDocumentList) {
    struct Case {
        const char* analytics;
        std::optional<std::vector<ZelAnalyticsConfig>> expected;
    };
    // The handler key never stays in the custom data, even when it is a number and the type is
    // therefore left empty. An entry with only a handler gets an empty object, not an absent one.
    // A list that is empty or contains a single non-object gives no result at all.
    const std::vector<Case> cases = {
        {R"([{"account": "a1"}, {"handler": "counting", "rate": 0.5}])",
         std::vector<ZelAnalyticsConfig>{{"", JsonObject{{"account", "a1"}}},
                                         {"counting", JsonObject{{"rate", 0.5}}}}},
        {R"([{"handler": 12, "id": 3}])",
         std::vector<ZelAnalyticsConfig>{{"", JsonObject{{"id", 3}}}}},
        {R"([{"handler": "counting"}])",
         std::vector<ZelAnalyticsConfig>{{"counting", JsonObject{}}}},
        {R"([{"handler": "counting", "nested": {"list": [1, null]}}])",
         std::vector<ZelAnalyticsConfig>{
             {"counting",
              JsonObject{{"nested", JsonObject{{"list", zel::JsonArray{1, nullptr}}}}}}}},
        {R"([])", std::nullopt},
        {R"([{"handler": "counting"}, "counting"])", std::nullopt},
        {R"({"handler": "counting"})", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.analytics);
        auto value = nlohmann::json::parse(c.analytics);
        EXPECT_EQ(zel::readAnalyticsConfigs(&value), c.expected);
    }
    EXPECT_EQ(zel::readAnalyticsConfigs(nullptr), std::nullopt);
}

TEST(ZelAnalyticsFactoryTest, MakesOneInstancePerEntryOfARegisteredKey) {
    zel::ZelAnalyticsFactory factory;
    EXPECT_EQ(factory.createAnalytics({"counting", std::nullopt}), nullptr);

    factory.add<CountingAnalytics>();
    const ZelAnalyticsConfig first{"counting", JsonObject{{"n", 1}}};
    const ZelAnalyticsConfig second{"counting", JsonObject{{"n", 2}}};
    auto a = std::dynamic_pointer_cast<CountingAnalytics>(factory.createAnalytics(first));
    auto b = std::dynamic_pointer_cast<CountingAnalytics>(factory.createAnalytics(second));
    ASSERT_TRUE(a && b);
    // Entries with the same key must not share an instance.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->config, first);
    EXPECT_EQ(b->config, second);
    EXPECT_EQ(factory.createAnalytics({"unregistered", std::nullopt}), nullptr);
    EXPECT_EQ(factory.createAnalytics({"", std::nullopt}), nullptr);

    // Registering a second class under a used key replaces the first, so the map still has one
    // entry. The cast has to name the derived class, since a cast to the base would succeed for
    // either.
    factory.add<OtherAnalytics>();
    EXPECT_EQ(factory.map.size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<OtherAnalytics>(factory.createAnalytics(first)), nullptr);
}
