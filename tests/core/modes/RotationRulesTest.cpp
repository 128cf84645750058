/*
 * Tests the decisions behind a rotation: whether the rules allow it, which orientations a mask
 * permits, and how device positions translate to interface orientations. ZelPlayerRotation asks a
 * list of rules, of which the inline mode's rule is one. The mask and orientation helpers are free
 * functions, but turning a flat device into an orientation also reads the application's status
 * bar, so that test moves the simulated device first.
 */
#include "zel/modes/OrientationExtensions.hpp"
#include "zel/modes/ZelPlayerModeInlineRotationRule.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/testing/component/ModeTestSupport.hpp"

using namespace zel;
using namespace zel::platform::ui;

namespace {

// Gives a fixed answer and counts how often it was asked, which shows where the evaluation
// stopped.
class FixedRule : public ZelPlayerRotationRule {
public:
    explicit FixedRule(bool answer) : answer(answer) {}
    bool execute() override {
        ++calls;
        return answer;
    }
    bool answer;
    int calls = 0;
};

using RotationRulesTest = zel::test::ModeTest;

} // namespace

TEST_F(RotationRulesTest, RulesAreAskedInOrderUntilTheFirstRefusal) {
    // With no rules there is nobody to refuse, so rotation is allowed.
    EXPECT_TRUE(ZelPlayerRotation().shouldRotate());
    auto yes = std::make_shared<FixedRule>(true), no = std::make_shared<FixedRule>(false);
    auto later = std::make_shared<FixedRule>(true);
    ZelPlayerRotation rotation({yes, no, later});
    EXPECT_FALSE(rotation.shouldRotate());
    EXPECT_EQ(yes->calls, 1);
    EXPECT_EQ(no->calls, 1);
    // The refusal from the second rule ends the evaluation, so the third is never called. A rule
    // must not rely on being asked each time.
    EXPECT_EQ(later->calls, 0);

    ZelPlayerRotation ordered({later});
    // Adding a list appends it behind the existing rules and keeps its order.
    ordered.add(std::vector<ZelPlayerRotation::RulePtr>{yes, no});
    EXPECT_EQ(ordered.rules(), (std::vector<ZelPlayerRotation::RulePtr>{later, yes, no}));
    // The rule is already in the list, so addOnce leaves the size at three. Once the refusing rule
    // is removed, the two that remain both agree.
    ordered.addOnce(yes);
    EXPECT_EQ(ordered.rules().size(), 3u);
    ordered.remove(no);
    EXPECT_TRUE(ordered.shouldRotate());
    ordered.add(no);
    // The refusing rule has just been added again, so the permission below can only come from the
    // list having been emptied.
    ordered.removeRules();
    EXPECT_TRUE(ordered.shouldRotate());
}

TEST_F(RotationRulesTest, InlineRuleRefusesFromBackgroundUntilActiveAndWhenFlagged) {
    auto rule = ZelPlayerModeInlineRotationRule::create();
    EXPECT_TRUE(rule->execute());
    Application::shared().setState(ApplicationState::inactive);
    EXPECT_TRUE(rule->execute()) << "inactive is not background";
    Application::shared().setState(ApplicationState::background);
    EXPECT_FALSE(rule->execute());
    Application::shared().setState(ApplicationState::active);
    EXPECT_TRUE(rule->execute());
    // The flag refuses on its own, even though the application is active again at this point.
    rule->isAutoLandscapeFalseAndShouldAutorotateDisabled = true;
    EXPECT_FALSE(rule->execute());
}

TEST_F(RotationRulesTest, MasksHoldTheOrientationsOfTheirBits) {
    using O = InterfaceOrientation;
    // The two lists differ on purpose. For maskAll, maskContains accepts unknown, but
    // maskOrientations leaves it out. The second list is also compared in order: landscape left,
    // landscape right, portrait, upside down.
    struct Case {
        unsigned mask;
        std::vector<O> contained;
        std::vector<O> orientations;
    } cases[] = {
        {maskPortrait, {O::portrait}, {O::portrait}},
        {maskPortraitUpsideDown, {O::portraitUpsideDown}, {O::portraitUpsideDown}},
        {maskLandscapeRight, {O::landscapeRight}, {O::landscapeRight}},
        {maskLandscapeLeft, {O::landscapeLeft}, {O::landscapeLeft}},
        {maskLandscape,
         {O::landscapeLeft, O::landscapeRight},
         {O::landscapeLeft, O::landscapeRight}},
        {maskAllButUpsideDown,
         {O::portrait, O::landscapeLeft, O::landscapeRight},
         {O::landscapeLeft, O::landscapeRight, O::portrait}},
        // Not in the platform's named list: the bits decide, not "everything".
        {maskPortrait | maskPortraitUpsideDown,
         {O::portrait, O::portraitUpsideDown},
         {O::portrait, O::portraitUpsideDown}},
        {maskAll,
         {O::unknown, O::portrait, O::portraitUpsideDown, O::landscapeLeft, O::landscapeRight},
         {O::landscapeLeft, O::landscapeRight, O::portrait, O::portraitUpsideDown}},
        {0, {}, {}},
    };
    for (const auto& c : cases) {
        for (O o : {O::unknown, O::portrait, O::portraitUpsideDown, O::landscapeRight,
                    O::landscapeLeft}) {
            bool expected =
                std::find(c.contained.begin(), c.contained.end(), o) != c.contained.end();
            EXPECT_EQ(maskContains(c.mask, o), expected) << c.mask << " " << int(o);
        }
        EXPECT_EQ(maskOrientations(c.mask), c.orientations) << c.mask;
    }
}

TEST_F(RotationRulesTest, DevicePositionsMapToInterfaceOrientationsAndBack) {
    using D = DeviceOrientation;
    using O = InterfaceOrientation;
    // Left and right swap between device and interface: when the device turns one way, the
    // interface turns the other way to stay upright.
    EXPECT_EQ(interfaceOrientation(D::landscapeRight), O::landscapeLeft);
    EXPECT_EQ(interfaceOrientation(D::landscapeLeft), O::landscapeRight);
    EXPECT_EQ(interfaceOrientation(D::portraitUpsideDown), O::portraitUpsideDown);
    EXPECT_EQ(interfaceOrientation(D::faceUp), O::portrait) << "the status-bar orientation";
    Device::current().turn(D::landscapeLeft); // the host's window follows
    // A flat device has no interface orientation of its own, so the status bar decides. The host
    // must allow landscape and be asked to rotate before the status bar changes, otherwise
    // faceDown would still give portrait.
    host->mask = maskAll;
    Application::shared().attemptRotationToDeviceOrientation();
    ASSERT_EQ(Application::shared().statusBarOrientation(), O::landscapeRight);
    EXPECT_EQ(interfaceOrientation(D::faceDown), O::landscapeRight);

    EXPECT_EQ(forcedDeviceOrientation(O::unknown), D::portrait);
    EXPECT_EQ(forcedDeviceOrientation(O::landscapeLeft), D::landscapeRight);
    // The raw number is pinned as well as the name, so renumbering the enum would be noticed.
    EXPECT_EQ(int(forcedDeviceOrientation(O::landscapeLeft)), 4);
    EXPECT_EQ(forcedDeviceOrientation(O::portraitUpsideDown), D::portraitUpsideDown);
}
