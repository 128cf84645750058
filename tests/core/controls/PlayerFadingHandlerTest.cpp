#include "zel/controls/PlayerFadingHandler.hpp"

#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Slider.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

namespace {

class PlayingDelegate : public PlayerFadingHandlerDelegate {
public:
    bool fadingHandlerIsVideoPlaying() override { return playing; }
    bool playing = true;
};

// A control layer in miniature: the parent view holds the content view, which holds a button
// and a slider; taps land in the empty corner of the picture.
class PlayerFadingHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent->addSubview(content);
        content->addSubview(button);
        content->addSubview(slider);
        handler->setDelegate(delegate);
        handler->addEvents(*button);
        handler->addEvents(*slider);
    }
    void TearDown() override { handler->reset(); }

    double alpha() const { return content->alpha(); }
    // The alpha shown `seconds` from now.
    double shownAfter(double seconds) {
        sim.advance(seconds);
        return content->presentation().alpha;
    }
    void tapPicture() { touches.tap(Point{390, 10}); }

    zel::test::SimPlatform sim;
    std::shared_ptr<View> parent = View::create({0, 0, 400, 300});
    std::shared_ptr<View> content = View::create({0, 0, 400, 300});
    std::shared_ptr<Button> button = [] {
        auto b = Button::create();
        b->setFrame({10, 10, 40, 40});
        return b;
    }();
    std::shared_ptr<Slider> slider = Slider::create({10, 250, 300, 30});
    std::shared_ptr<PlayingDelegate> delegate = std::make_shared<PlayingDelegate>();
    std::shared_ptr<PlayerFadingHandler> handler = PlayerFadingHandler::create(parent, content);
    TouchSimulator touches{parent};
};

} // namespace

TEST_F(PlayerFadingHandlerTest, PlayingControlsFadeOutOverAThirdOfASecondFiveSecondsAfterStart) {
    EXPECT_EQ(handler->time(), 5.0);
    EXPECT_EQ(handler->contentViewGestureRecognizer->view(), content);
    EXPECT_FALSE(handler->timer()) << "no timer before the first start";

    handler->start(PlayerFadingAction::noFade());
    ASSERT_TRUE(handler->timer());
    EXPECT_EQ(shownAfter(4.99), 1.0);
    sim.advance(0.01); // the timer fires and the fade begins
    EXPECT_EQ(alpha(), 0.0);
    EXPECT_NEAR(content->presentation().alpha, 1.0, 0.01);
    EXPECT_GT(shownAfter(0.165), 0.05);
    EXPECT_NEAR(shownAfter(0.165), 0.0, 1e-9);
    EXPECT_TRUE(handler->timer()) << "the fired timer stays until something clears it";
    EXPECT_EQ(handler->contentViewGestureRecognizer->view(), parent)
        << "hidden controls take no touches: the parent listens";
}

TEST_F(PlayerFadingHandlerTest, TapsToggleTheControlsAndReArmTheFullDelay) {
    handler->start(PlayerFadingAction::noFade());
    sim.advance(5.5);
    ASSERT_EQ(alpha(), 0.0);

    tapPicture(); // hidden: shows them and arms a new timer
    EXPECT_EQ(alpha(), 1.0);
    EXPECT_EQ(handler->contentViewGestureRecognizer->view(), content);
    sim.advance(4.9);
    EXPECT_EQ(alpha(), 1.0);
    tapPicture(); // visible: hides them at once
    EXPECT_EQ(alpha(), 0.0);
    sim.advance(0.5);
    tapPicture();
    EXPECT_EQ(alpha(), 1.0);
    sim.advance(5.0);
    EXPECT_EQ(alpha(), 0.0) << "the delay runs from the last tap";
}

TEST_F(PlayerFadingHandlerTest, WhilePausedNoTimerIsArmedAndTapsDoNothing) {
    delegate->playing = false;
    handler->start(PlayerFadingAction::noFade());
    EXPECT_FALSE(handler->timer());
    sim.advance(20);
    EXPECT_EQ(alpha(), 1.0);
    tapPicture();
    EXPECT_EQ(alpha(), 1.0);

    // Without a delegate the video counts as playing.
    handler->setDelegate(nullptr);
    handler->start(PlayerFadingAction::noFade());
    sim.advance(5.5);
    EXPECT_EQ(alpha(), 0.0);
}

TEST_F(PlayerFadingHandlerTest, StopFadesInAndKeepsTheControls) {
    handler->start(PlayerFadingAction::noFade());
    sim.advance(5.5);
    bool done = false;
    handler->stop(PlayerFadingAction::fadeIn([&] { done = true; }), false);
    EXPECT_FALSE(handler->timer());
    EXPECT_EQ(alpha(), 1.0);
    EXPECT_FALSE(done);
    sim.advance(0.33);
    EXPECT_TRUE(done) << "the completion runs when the fade has ended";
    sim.advance(30);
    EXPECT_EQ(alpha(), 1.0);
    tapPicture(); // no timer: taps are ignored
    EXPECT_EQ(alpha(), 1.0);

    // Fading out for an overlay, then back when it closes.
    bool opened = false;
    handler->stop(PlayerFadingAction::fadeOut([&] { opened = true; }), false);
    sim.advance(0.33);
    EXPECT_TRUE(opened);
    EXPECT_EQ(alpha(), 0.0);
    handler->start(PlayerFadingAction::fadeIn());
    EXPECT_EQ(alpha(), 1.0);
    EXPECT_TRUE(handler->timer());
}

TEST_F(PlayerFadingHandlerTest, ButtonTapsRestartTheDelayAndSliderDragsHoldIt) {
    handler->start(PlayerFadingAction::noFade());
    sim.advance(4.0);
    touches.tap(*button);
    sim.advance(4.0);
    EXPECT_EQ(alpha(), 1.0) << "the button tap restarted the full delay";
    sim.advance(1.0);
    EXPECT_EQ(alpha(), 0.0);

    // Each way a drag can end starts the delay again from there.
    for (const char* ending : {"inside", "outside", "cancelled"}) {
        handler->start(PlayerFadingAction::fadeIn());
        slider->setValue(0); // the thumb where the finger goes down
        auto touch = touches.touchDown(*slider, Point{2, 15});
        EXPECT_FALSE(handler->timer()) << ending;
        sim.advance(10);
        EXPECT_EQ(alpha(), 1.0) << ending << ": no fade during the drag";
        if (std::string(ending) == "outside")
            touches.moveTo(touch, {200, 150});
        if (std::string(ending) == "cancelled")
            touches.cancel(touch);
        else
            touches.release(touch);
        EXPECT_TRUE(handler->timer()) << ending;
        sim.advance(4.9);
        EXPECT_EQ(alpha(), 1.0) << ending;
        sim.advance(0.1);
        EXPECT_EQ(alpha(), 0.0) << ending;
    }
}

TEST_F(PlayerFadingHandlerTest, StartReEnablesTheRecogniserAndResetEndsEverything) {
    handler->stop(PlayerFadingAction::noFade(), true);
    EXPECT_FALSE(handler->contentViewGestureRecognizer->isEnabled());
    handler->start(PlayerFadingAction::noFade());
    EXPECT_TRUE(handler->contentViewGestureRecognizer->isEnabled());

    handler->contentViewGestureRecognizer->setEnabled(false);
    touches.tap(*button);
    EXPECT_TRUE(handler->contentViewGestureRecognizer->isEnabled()) << "a button tap enables it";

    std::weak_ptr<PlayingDelegate> weakDelegate = delegate;
    delegate.reset();
    EXPECT_FALSE(weakDelegate.expired()) << "held strongly until reset";
    handler->reset();
    EXPECT_TRUE(weakDelegate.expired());
    EXPECT_FALSE(handler->timer());
    sim.advance(10);
    touches.tap(*button);
    tapPicture();
    EXPECT_FALSE(handler->timer()) << "nothing reaches the handler after reset";
    EXPECT_EQ(alpha(), 1.0);
}

// A slider that reports its release without the press (a drag it took over from another
// control): the countdown then armed is the only one, and it runs the full delay.
TEST_F(PlayerFadingHandlerTest, ASliderReleaseWithoutAPressLeavesOneCountdown) {
    handler->start(PlayerFadingAction::noFade());
    sim.advance(3.0);
    slider->sendActions(touchUpInside);
    sim.advance(4.9);
    EXPECT_EQ(alpha(), 1.0) << "the earlier countdown was let go";
    sim.advance(0.1);
    EXPECT_EQ(alpha(), 0.0);
}

// The handler does not keep its parent alive (the parent is usually the layer that owns the
// handler); once the parent is gone a fade-out leaves the recogniser where it is.
TEST_F(PlayerFadingHandlerTest, TheParentViewIsHeldWeakly) {
    auto owner = View::create({0, 0, 100, 100});
    auto ownContent = View::create({0, 0, 100, 100});
    owner->addSubview(ownContent);
    auto own = PlayerFadingHandler::create(owner, ownContent);
    std::weak_ptr<View> weakOwner = owner;
    owner.reset();
    EXPECT_TRUE(weakOwner.expired());
    own->start(PlayerFadingAction::fadeOut());
    EXPECT_EQ(own->contentViewGestureRecognizer->view(), ownContent);
    own->reset();
}
