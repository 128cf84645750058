/*
 * Checks the base ad provider, which plays nothing and reports a requested slot as ended at once,
 * and the factory that falls back to it when no type is registered for a client. The base provider
 * tests use no simulated platform, so each report has to arrive inside the call that causes it.
 * The factory is judged by the dynamic type of what it creates.
 */
#include "zel/providers/ZelAdvertisementProviderBase.hpp"
#include "zel/providers/ZelAdvertisementProviderFactory.hpp"
#include "zel/testing/component/RecordingAdProviderDelegate.hpp"

#include <gtest/gtest.h>

#include <typeinfo>

using zel::ZelAdSlotType;
using zel::ZelAdvertisementItem;
using zel::ZelAdvertisementProvider;
using Items = std::vector<ZelAdvertisementItem>;

namespace {

// Names no client of its own and inherits the value ima from the base class, the client it is
// later created for.
class HostAdProvider : public zel::ZelAdvertisementProviderBase {
public:
    bool isAdTypeSupported(std::string_view) const override { return true; }
};

} // namespace

TEST(ZelAdvertisementProviderBaseTest, EndsEverySlotAtOnceWithoutPlaying) {
    zel::ZelAdvertisementProviderBase provider;
    EXPECT_EQ(provider.state(), zel::ZelAdvertisementState::playback);
    EXPECT_FALSE(provider.delegate());
    EXPECT_FALSE(provider.adLayer());
    EXPECT_EQ(zel::ZelAdvertisementProviderBase::client, zel::ZelAdvertisementClient::ima);
    for (const char* id : {"preroll", "midroll-1", "postroll", ""}) {
        EXPECT_FALSE(provider.isAdTypeSupported(id)) << id;
    }

    // Without a delegate nothing is reported and nothing fails.
    provider.stop();
    provider.request({}, nullptr);

    auto delegate = std::make_shared<zel::test::RecordingAdProviderDelegate>();
    provider.setDelegate(delegate);
    EXPECT_EQ(provider.delegate(), delegate);
    const Items items = {{ZelAdSlotType::preroll, "preroll-1", 0, false, "https://ads/1"},
                         {ZelAdSlotType::preroll, "preroll-2", 0, false, "https://ads/2"},
                         {ZelAdSlotType::inVideo, "midroll", 30, true, std::nullopt}};
    bool completed = false;
    // The completion stays uncalled although the slot ends, because nothing was played. The
    // delegate gets the full item list back as ended.
    provider.request(items, [&completed] { completed = true; });
    EXPECT_FALSE(completed);
    EXPECT_TRUE(delegate->started.empty());
    EXPECT_EQ(delegate->ended, std::vector<Items>{items});
    EXPECT_EQ(delegate->stateAtEnd, zel::ZelAdvertisementState::playback);

    // Stopping with no slot running still reports an end here, with an empty list.
    provider.stop();
    EXPECT_EQ(delegate->ended, (std::vector<Items>{items, Items{}}));

    // Closing drops the delegate, so the stop after it adds no third end.
    provider.close();
    EXPECT_FALSE(provider.delegate());
    provider.stop();
    EXPECT_EQ(delegate->ended.size(), 2u);
}

TEST(ZelAdvertisementProviderBaseTest, HoldsItsDelegateWeakly) {
    zel::ZelAdvertisementProviderBase provider;
    auto delegate = std::make_shared<zel::test::RecordingAdProviderDelegate>();
    provider.setDelegate(delegate);
    // The test held the only strong reference, so the provider must now see no delegate, and stop
    // must cope with that.
    delegate.reset();
    EXPECT_FALSE(provider.delegate());
    provider.stop();
}

TEST(ZelAdvertisementProviderFactoryTest, UnregisteredClientGetsTheNoOpProvider) {
    struct Case {
        const char* name;
        bool registerHost;
        // A reference is enough, and needed: type_info cannot be copied, and its objects live
        // until the program ends.
        const std::type_info& expected;
    };
    const std::vector<Case> cases = {
        {"empty factory, as before setup", false, typeid(zel::ZelAdvertisementProviderBase)},
        {"host type registered for ima", true, typeid(HostAdProvider)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zel::ZelAdvertisementProviderFactory factory;
        EXPECT_TRUE(factory.map.empty());
        if (c.registerHost) {
            factory.add<HostAdProvider>();
        }
        auto provider = factory.createAdvertisementProvider(zel::ZelAdvertisementClient::ima);
        ASSERT_NE(provider, nullptr);
        // typeid gives the dynamic type only for a polymorphic object. Applied to the smart
        // pointer it would name the pointer's type.
        const auto& made = *provider;
        EXPECT_EQ(typeid(made), c.expected);
        // Two calls must give two separate providers, not a shared one.
        EXPECT_NE(provider, factory.createAdvertisementProvider(zel::ZelAdvertisementClient::ima));
    }
}
