/*
 * Checks how tap counts become seek distances, and what the viewer sees of them. The first two
 * tests call static functions of the handler with plain numbers. The third wires a handler to a
 * simulated platform, a parent view and a fake player, then passes recognizers to it directly
 * instead of simulating touches. The fake player records the seeks, the parent's subviews show the
 * feedback, and simulated time must be advanced before that feedback goes away.
 */
#include "zel/controls/PlayerSeekViewHandler.hpp"

#include "FakeControlLayerPlayer.hpp"
#include "zel/ZelBundle.hpp"
#include "zel/controls/ZelImageTextControl.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

// The step does not simply double: from 20 it runs 20, 40, 90, 190, 400, and from 10 five taps
// give 100. The direction only sets the sign, so 3 taps at -1.0 give -90.
TEST(PlayerSeekViewHandlerTest, StepsGrowWithTapsFromTheStandardStep) {
    struct Case {
        double standard;
        int taps;
        double step;
    } cases[] = {{20, 1, 20},  {20, 2, 40}, {20, 3, 90}, {20, 4, 190},
                 {20, 5, 400}, {10, 1, 10}, {10, 2, 20}, {10, 5, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.standard) + " x" + std::to_string(c.taps));
        EXPECT_EQ(PlayerSeekViewHandler::seekStep(c.standard, c.taps, 1.0), c.step);
        EXPECT_EQ(PlayerSeekViewHandler::seekStep(c.standard, c.taps, -1.0), -c.step);
    }
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with that prefix. The number is shown without its own sign: -400 reads as "- 400 ".
    EXPECT_EQ(PlayerSeekViewHandler::feedbackText(40, 1.0).rfind("+ 40 ", 0), 0u);
    EXPECT_EQ(PlayerSeekViewHandler::feedbackText(-400, -1.0).rfind("- 400 ", 0), 0u);
    EXPECT_EQ(PlayerSeekViewHandler::feedbackText(-400, -1.0).back(), '.');
}

// The viewer reads a sentence over the toggle, with the word from the bundled table.
TEST(PlayerSeekViewHandlerTest, FeedbackTextReadsAsASentence) {
    ZelBundle::setResourcePath(ZEL_RESOURCES_DIR);
    EXPECT_EQ(PlayerSeekViewHandler::feedbackText(40, 1.0), "+ 40 seconds.");
    EXPECT_EQ(PlayerSeekViewHandler::feedbackText(-20, -1.0), "- 20 seconds.");
}

namespace {

std::shared_ptr<TapGestureRecognizer>
withTaps(const std::vector<std::shared_ptr<TapGestureRecognizer>>& recognizers, int taps) {
    for (const auto& r : recognizers)
        if (r->numberOfTapsRequired == taps)
            return r;
    return nullptr;
}

// Counts direct subviews of type T or of a type derived from it; nested views are not searched.
template <typename T> int countOf(const View& parent) {
    int count = 0;
    for (const auto& view : parent.subviews())
        if (std::dynamic_pointer_cast<T>(view))
            ++count;
    return count;
}

} // namespace

// Without a player: a control's taps seek by the grown step, a tap zone needs one tap more
// for the same step and flashes its side's control; the feedback text leaves after its time.
TEST(PlayerSeekViewHandlerTest, TapsSeekTheAccessByTheGrownStep) {
    zel::test::SimPlatform sim;
    auto parent = View::create({0, 0, 375, 211});
    auto back = ZelImageTextControl::create();
    auto forward = ZelImageTextControl::create();
    auto toggle = View::create({170, 80, 34, 52});
    parent->addSubview(back);
    parent->addSubview(forward);
    parent->addSubview(toggle);
    auto handler = PlayerSeekViewHandler::create(parent, back, forward, toggle);
    auto player = std::make_shared<zel::test::FakeControlLayerPlayer>();
    handler->setPlayer(player);
    auto backZone = View::create();
    auto forwardZone = View::create();
    const auto forwardControl = handler->addGestureRecognizers(*forward, 1, 5, true);
    const auto backControl = handler->addGestureRecognizers(*back, 1, 5, false);
    const auto forwardTaps = handler->addGestureRecognizers(*forwardZone, 2, 6, true);
    const auto backTaps = handler->addGestureRecognizers(*backZone, 2, 6, false);
    // The handler is told which recognizers belong to the zones. For these the cases expect one
    // tap less to count, so 3 taps seek 40, the step for 2.
    handler->addSeekForwardTapRecognizers(forwardTaps);
    handler->addSeekBackTapRecognizers(backTaps);

    struct Case {
        const char* name;
        const std::vector<std::shared_ptr<TapGestureRecognizer>>& recognizers;
        int taps;
        bool forward;
        double seek;
        bool flashes;
    } cases[] = {
        {"control forward x1", forwardControl, 1, true, 20, false},
        {"control back x2", backControl, 2, false, -40, false},
        {"zone forward x3", forwardTaps, 3, true, 40, true},
        {"zone back x2", backTaps, 2, false, -20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player->seeks.clear();
        // The counts are compared with the state before the tap, so views already in the parent do
        // not matter.
        const int buttonsBefore = countOf<Button>(*parent);
        const int labelsBefore = countOf<Label>(*parent);
        auto recognizer = withTaps(c.recognizers, c.taps);
        ASSERT_TRUE(recognizer);
        if (c.forward)
            handler->seekForward(*recognizer);
        else
            handler->seekBack(*recognizer);
        EXPECT_EQ(player->seeks, std::vector<double>{c.seek});
        EXPECT_EQ(countOf<Label>(*parent), labelsBefore + 1) << "the feedback text";
        EXPECT_EQ(countOf<Button>(*parent), buttonsBefore + (c.flashes ? 1 : 0));
        // The label stays for feedbackDuration and then fades; the extra 0.1 takes the clock past
        // the end of both.
        sim.advance(PlayerSeekViewHandler::feedbackDuration +
                    PlayerSeekViewHandler::labelFadeDuration + 0.1);
        EXPECT_EQ(countOf<Label>(*parent), labelsBefore) << "the text left";
        EXPECT_EQ(countOf<Button>(*parent), buttonsBefore) << "the flash left";
    }

    player->seeks.clear();
    // The test keeps its own pointer to the player, so the record can still be read after the
    // handler has let go of it.
    handler->reset();
    EXPECT_FALSE(handler->player());
    handler->seekForward(*withTaps(forwardControl, 1));
    EXPECT_TRUE(player->seeks.empty()) << "a reset handler seeks nothing";
}
