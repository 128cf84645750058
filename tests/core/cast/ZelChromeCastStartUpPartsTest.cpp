// The device listener and the rotation rule.
#include "CastTestSupport.hpp"

#include "zel/cast/ZelChromeCastDeviceListener.hpp"
#include "zel/cast/ZelChromeCastRotationRule.hpp"

using namespace zel;
using zel::test::CastTest;

namespace {

// Keeps each reported count in order, so intermediate counts can be checked and not just the final
// one.
class CountRecorder : public ZelChromeCastDeviceListenerDelegate {
public:
    std::vector<std::int64_t> counts;
    void deviceListenerDidUpdateDeviceList(ZelChromeCastDeviceListener&,
                                           std::int64_t count) override {
        counts.push_back(count);
    }
};

} // namespace

TEST(ChromeCastRotationRuleTest, AllowsRotationOnlyWithNeitherCastScreenPresented) {
    struct Row {
        bool expanded;
        bool dialog;
        bool allowed;
    };
    const auto rule = ZelChromeCastRotationRule::sharedInstance();
    // Both calls must give the same object, because the screens that set the flags and the players
    // that ask the rule share nothing else here.
    EXPECT_EQ(rule, ZelChromeCastRotationRule::sharedInstance());
    for (const auto& row : std::vector<Row>{{false, false, true},
                                            {true, false, false},
                                            {false, true, false},
                                            {true, true, false}}) {
        rule->isExpandedControllerPresented = row.expanded;
        rule->isDialogControllerPresented = row.dialog;
        // Prints the two flags on failure, so "10" points to the row with only the expanded
        // controller presented.
        EXPECT_EQ(rule->execute(), row.allowed) << row.expanded << row.dialog;
    }
    // The object outlives the test. A flag left set would forbid rotation in later tests of the
    // same process.
    rule->isExpandedControllerPresented = rule->isDialogControllerPresented = false;
}

TEST_F(CastTest, DeviceListenerReportsTheListAndReadsOnlyWhatIsThere) {
    auto listener = ZelChromeCastDeviceListener::create();
    auto delegate = std::make_shared<CountRecorder>();
    // The tv of the base fixture is there from the start.
    EXPECT_EQ(listener->deviceCount(), 1u);
    sim.cast().addDevice("kitchen", "Kitchen");
    sim.runUntilIdle();
    EXPECT_TRUE(delegate->counts.empty()) << "no delegate, no call";
    // Nothing is reported for the two devices already known; the delegate hears only of later
    // changes.
    listener->setDelegate(delegate);
    sim.cast().addDevice("garden", "Garden");
    sim.cast().removeDevice("tv");
    sim.runUntilIdle();
    // One call per change, each with the count at that moment, although the loop ran once for
    // both: the garden makes three, and removing the tv leaves two.
    EXPECT_EQ(delegate->counts, (std::vector<std::int64_t>{3, 2}));
    ASSERT_EQ(listener->deviceCount(), 2u);
    // Indexes move when a device goes: the kitchen was at 1 until the tv left.
    EXPECT_EQ(listener->device(0)->deviceID, "kitchen");
    EXPECT_EQ(listener->device(1)->friendlyName, "Garden");
    EXPECT_FALSE(listener->device(2)) << "a count read earlier may be stale";

    std::weak_ptr<ZelChromeCastDeviceListener> weak = listener;
    listener.reset();
    // Expiry here proves that discovery does not keep the listener alive. The device added next
    // must then reach nobody.
    EXPECT_TRUE(weak.expired());
    sim.cast().addDevice("attic", "Attic");
    sim.runUntilIdle();
    EXPECT_EQ(delegate->counts.size(), 2u);
}

// Uses the bare simulated platform in place of the cast fixture. Both reads have to answer
// quietly, with zero and with no device.
TEST(ChromeCastDeviceListenerTest, BeforeStartUpTheListIsEmpty) {
    zel::test::SimPlatform sim;
    auto listener = ZelChromeCastDeviceListener::create();
    EXPECT_EQ(listener->deviceCount(), 0u);
    EXPECT_FALSE(listener->device(0));
}
