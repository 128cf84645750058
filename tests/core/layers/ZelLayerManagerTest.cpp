/*
 * Checks the manager's layer stack through two records: the registry that layers() reads by type,
 * and the content view's subviews, whose order place() reads. Tests insert, remove, hide, replace
 * and reset layers, then advance the simulated clock to just before and just after a fade's end to
 * see when each record changes. Other tests follow size classes from a layout pass to the layers,
 * and mode events to the ad container. The helper layers count their resets or call back into the
 * manager while it is calling them.
 */
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/ZelLogger.hpp"
#include "zel/layers/ZelAdLayer.hpp"
#include "zel/layers/ZelDismissLayer.hpp"
#include "zel/layers/ZelPlayerControlLayer.hpp"
#include "zel/layers/ZelPlayerLayerView.hpp"
#include "zel/modes/ZelPlayerMode.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/component/LayerTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace zel;
using namespace zel::platform::ui;
using zel::test::RecordingLayer;

namespace {

// A control layer that is its own view. It stores the size class and counts resets, while its
// player and configuration accessors do nothing, so a test sees only how the manager places and
// replaces it.
class TestControlLayer : public View, public ZelPlayerControlLayer {
public:
    static std::shared_ptr<TestControlLayer> create() { return View::make<TestControlLayer>(); }
    // Returns the object itself, which is why registry entries can be compared directly with the
    // layer pointers in the tests.
    std::shared_ptr<View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> s) override { sizeClass_ = s; }
    void reset() override { ++resets; }
    std::shared_ptr<ZelControlLayerPlayerAccess> relatedPlayer() const override { return nullptr; }
    void setRelatedPlayer(std::shared_ptr<ZelControlLayerPlayerAccess>) override {}
    std::shared_ptr<ZelPlayerConfig> playerConfig() const override { return nullptr; }
    void setPlayerConfig(std::shared_ptr<ZelPlayerConfig>) override {}
    int resets = 0;

protected:
    // View::make creates the object and needs this to reach the protected constructor.
    friend class View;
    TestControlLayer() : View(Rect{}) {}

private:
    std::shared_ptr<ZelSizeClass> sizeClass_;
};

/// A host layer that changes the stack from inside the manager's calls.
class ReactingLayer : public View, public ZelPlayerLayer {
public:
    static std::shared_ptr<ReactingLayer> create() { return View::make<ReactingLayer>(); }
    std::shared_ptr<View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    // The class is stored before the callback runs, so a callback that looks at the layer finds
    // the new value. With a callback set, the pointer must not be null because it is dereferenced.
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> s) override {
        sizeClass_ = s;
        if (onSizeClass)
            onSizeClass(*s);
    }
    // Counted before the callback, so a layer that takes itself out during its own reset is still
    // counted.
    void reset() override {
        ++resets;
        if (onReset)
            onReset();
    }
    // Both callbacks are optional. One that captured its own layer strongly would keep that layer
    // alive for good, so the tests capture weak pointers.
    std::function<void(const ZelSizeClass&)> onSizeClass;
    std::function<void()> onReset;
    int resets = 0;

protected:
    friend class View;
    ReactingLayer() : View(Rect{}) {}

private:
    std::shared_ptr<ZelSizeClass> sizeClass_;
};

/// A mode that only sends events.
class EventMode : public ZelPlayerMode {
public:
    static std::shared_ptr<EventMode> create() { return std::shared_ptr<EventMode>(new EventMode); }
    // Takes the event as a pointer to an observer method, so this one function can send any event
    // of that signature, with the mode itself as the argument.
    void send(void (ZelPlayerModeObserver::*event)(ZelPlayerMode&)) {
        for (const auto& observer : observers())
            ((*observer).*event)(*this);
    }
};

class ZelLayerManagerTest : public ::testing::Test {
protected:
    // Sets the frame without a layout pass. The size class test relies on this when it expects an
    // unknown class before the first layout.
    ZelLayerManagerTest() { manager->playerView()->setFrame({0, 0, 375, 211}); }

    // Takes the first subview of the host view as the content view. This holds while the host has
    // exactly one subview, which the fresh manager test asserts, and it needs at least one, so it
    // cannot be used after release().
    ViewPtr content() const { return manager->playerView()->subviews().front(); }
    /// Index in the content view's stack, -1 when not there.
    int place(const ViewPtr& view) const {
        // Compares by identity, so two plain views with equal properties are still told apart.
        const auto& subviews = content()->subviews();
        for (std::size_t i = 0; i < subviews.size(); ++i)
            if (subviews[i] == view)
                return int(i);
        return -1;
    }

    // Must stay above the manager: members are built in this order and destroyed in reverse, so
    // the platform is there for the manager's whole life.
    zel::test::SimPlatform sim;
    std::shared_ptr<ZelLayerManager> manager = ZelLayerManager::create();
};

} // namespace

TEST_F(ZelLayerManagerTest, FreshManagerHoldsOnlyThePictureInABlackHostView) {
    auto picture = manager->layers(ZelLayerType::playerLayerView);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->size(), 1u);
    EXPECT_EQ(picture->front(), manager->playerLayerView());
    // Raw value 0 is the picture, so this covers the remaining types. A type without views gives
    // an empty optional, not an empty list.
    for (int raw = 1; raw <= 14; ++raw)
        EXPECT_FALSE(manager->layers(ZelLayerType(raw))) << raw;
    EXPECT_EQ(manager->playerView()->backgroundColor(), Color::black());
    // Two levels are checked: the host view contains the content view, and that contains the
    // picture.
    ASSERT_EQ(manager->playerView()->subviews().size(), 1u);
    EXPECT_EQ(content()->subviews().size(), 1u);
    EXPECT_EQ(manager->playerLayerView()->videoGravity, ZelVideoGravity::resizeAspect);
}

TEST_F(ZelLayerManagerTest, TheTypeAloneDecidesThePlaceInTheStack) {
    auto watermark = View::create(), error = View::create(), preview = View::create();
    auto error2 = View::create();
    // The insertion order differs from the stack order on purpose. The preview comes after the
    // error but has to slide in below it, at 2 against 3. Of two layers with the same type, the
    // later one lies on top, so the second error gets 4.
    manager->insert(watermark, ZelLayerType::watermark);
    manager->insert(error, ZelLayerType::error);
    manager->insert(preview, ZelLayerType::preview);
    manager->insert(error2, ZelLayerType::error);
    EXPECT_EQ(place(manager->playerLayerView()), 0);
    EXPECT_EQ(place(watermark), 1);
    EXPECT_EQ(place(preview), 2);
    EXPECT_EQ(place(error), 3);
    EXPECT_EQ(place(error2), 4);

    // Removing one of two errors must leave the other registered; the type becomes empty only with
    // its last view.
    manager->removeLayer(error, ZelLayerType::error, false);
    EXPECT_EQ(place(error), -1);
    ASSERT_TRUE(manager->layers(ZelLayerType::error));
    EXPECT_EQ(*manager->layers(ZelLayerType::error), std::vector<ViewPtr>{error2});

    // Every layer is pinned to the content view and accepts touches.
    sim.runUntilIdle();
    content()->layoutIfNeeded();
    // The preview was created without a frame, so this size can only come from its being pinned to
    // the content view.
    EXPECT_EQ(preview->frame(), Rect(0, 0, 375, 211));
    EXPECT_TRUE(preview->isUserInteractionEnabled());
}

TEST_F(ZelLayerManagerTest, InsertionFadesInOnlyWhenAnimated) {
    // The third case leaves the choice open, which must act like false: fully visible and
    // completed before insert() returns.
    struct Case {
        std::optional<bool> animated;
        double alphaAtOnce;
        bool completedAtOnce;
    } cases[] = {{true, 0, false}, {false, 1, true}, {std::nullopt, 1, true}};
    for (const auto& c : cases) {
        auto view = View::create();
        bool completed = false;
        manager->insert(view, ZelLayerType::loading, c.animated, [&] { completed = true; });
        // Reads the value on screen at this moment, not the target that the view's own alpha
        // property holds during an animation.
        EXPECT_NEAR(view->presentation().alpha, c.alphaAtOnce, 1e-9);
        EXPECT_EQ(completed, c.completedAtOnce);
        // The two steps bracket a fade of half a second: at 0.49 s the animated case is still
        // open, at 0.51 s it has completed.
        sim.advance(0.49);
        EXPECT_EQ(completed, c.completedAtOnce);
        sim.advance(0.02);
        EXPECT_TRUE(completed);
        EXPECT_EQ(view->alpha(), 1);
    }
}

TEST_F(ZelLayerManagerTest, RemovalNeedsTheRightTypeAndFadesWhenAsked) {
    auto view = View::create();
    manager->insert(view, ZelLayerType::error);
    bool completed = false;
    // With the wrong type the call does nothing at all. The view keeps index 1, directly above the
    // picture, and the completion is not called, so a caller must not wait for it.
    manager->removeLayer(view, ZelLayerType::preview, false, [&] { completed = true; });
    EXPECT_FALSE(completed);
    EXPECT_EQ(place(view), 1);

    manager->removeLayer(view, ZelLayerType::error, true, [&] { completed = true; });
    // The records part here: the registry drops the view when the removal starts, while the view
    // stays in the stack until the fade is over.
    EXPECT_FALSE(manager->layers(ZelLayerType::error));
    EXPECT_EQ(place(view), 1);
    sim.advance(0.25);
    // Halfway through the half second. The tolerance of 0.1 leaves room for a curve that is not
    // strictly linear.
    EXPECT_NEAR(view->presentation().alpha, 0.5, 0.1);
    sim.advance(0.26);
    EXPECT_TRUE(completed);
    EXPECT_EQ(place(view), -1);
}

TEST_F(ZelLayerManagerTest, AllAdViewsLeaveTheRegistryAtOnceAndTheStackAfterTheFade) {
    auto first = ZelAdLayer::create(), second = ZelAdLayer::create();
    manager->insert(first, ZelLayerType::ad);
    manager->insert(second, ZelLayerType::ad);
    manager->removeLayers(ZelLayerType::ad, true);
    EXPECT_FALSE(manager->layers(ZelLayerType::ad));
    // Still in the stack so that the fade can be seen, although the type already counts as empty.
    EXPECT_NE(place(first), -1);
    sim.advance(0.51);
    EXPECT_EQ(place(first), -1);
    EXPECT_EQ(place(second), -1);
}

TEST_F(ZelLayerManagerTest, HidingAndShowingKeepTheViewRegistered) {
    auto view = View::create();
    manager->insert(view, ZelLayerType::customLayerAboveControls);
    bool hidden = false;
    manager->hideLayer(view, true, [&] { hidden = true; });
    sim.advance(0.25);
    // The hidden flag is set only when the fade ends; set earlier, it would make the view vanish
    // at once.
    EXPECT_FALSE(view->isHidden());
    sim.advance(0.26);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(view->isHidden());
    // Hiding leaves the alpha at 0 as well, so showing has to restore both the flag and the alpha.
    EXPECT_EQ(view->alpha(), 0);

    bool shown = false;
    manager->showLayer(view, true, [&] { shown = true; });
    sim.advance(0.49);
    EXPECT_TRUE(view->isHidden()) << "stays invisible during the fade";
    sim.advance(0.02);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_NE(place(view), -1);

    bool called = false;
    manager->hideLayer(View::create(), false, [&] { called = true; });
    EXPECT_FALSE(called) << "an unregistered view is left alone";
}

TEST_F(ZelLayerManagerTest, ResetKeepsThePictureAndTheDismissLayer) {
    auto dismiss = ZelDismissLayer::create([] {});
    manager->insert(dismiss, ZelLayerType::dismiss);
    auto loading = RecordingLayer::create();
    auto plain = View::create();
    manager->insert(loading, ZelLayerType::loading);
    manager->insert(plain, ZelLayerType::preview);
    // Added behind the manager's back, so no registry entry points to it. A reset that walked only
    // the registry would leave it in the stack.
    auto stray = View::create();
    content()->addSubview(stray);

    manager->reset();
    EXPECT_EQ(loading->resetCount, 1);
    // The two are the picture and the dismiss layer.
    EXPECT_EQ(content()->subviews().size(), 2u);
    EXPECT_TRUE(manager->layers(ZelLayerType::playerLayerView));
    EXPECT_TRUE(manager->layers(ZelLayerType::dismiss));
    EXPECT_FALSE(manager->layers(ZelLayerType::loading));
    EXPECT_EQ(place(stray), -1);

    auto error = View::create();
    // The order must still hold with a layer that survived the reset: the new error goes between
    // the picture at 0 and the dismiss layer, which moves up to 2.
    manager->insert(error, ZelLayerType::error);
    EXPECT_EQ(place(manager->playerLayerView()), 0);
    EXPECT_EQ(place(error), 1);
    EXPECT_EQ(place(dismiss), 2);
}

TEST_F(ZelLayerManagerTest, ExactlyOneControlLayer) {
    auto first = TestControlLayer::create(), second = TestControlLayer::create();
    // Something has to lie above the control layer, otherwise index 1 would also be right for a
    // layer that is simply put on top.
    manager->insert(View::create(), ZelLayerType::preview);
    manager->updateWithOverlay(first);
    EXPECT_EQ(place(first), 1);
    // The replacement takes the old layer out of both records and puts the new one at the same
    // index.
    manager->updateWithOverlay(second);
    EXPECT_EQ(place(first), -1);
    EXPECT_EQ(place(second), 1);
    EXPECT_EQ(first->resets, 0) << "the old layer is not reset";
    ASSERT_TRUE(manager->layers(ZelLayerType::defaultControlLayer));
    EXPECT_EQ(*manager->layers(ZelLayerType::defaultControlLayer), std::vector<ViewPtr>{second});
    // No time has passed since the update, so the new control layer must be opaque without a fade.
    EXPECT_EQ(second->alpha(), 1);

    // Placed again, the control layer keeps its place below the preview.
    manager->updateWithOverlay(second);
    EXPECT_EQ(place(second), 1);
    EXPECT_EQ(*manager->layers(ZelLayerType::defaultControlLayer), std::vector<ViewPtr>{second});
}

TEST_F(ZelLayerManagerTest, EveryLayerGetsTheSizeClassOfTheContentView) {
    auto a = RecordingLayer::create(), b = RecordingLayer::create();
    manager->insert(a, ZelLayerType::watermark);
    manager->insert(b, ZelLayerType::endscreen);
    // A layer receives a size class object on insertion already, even when no size is known; only
    // its type is still unknown.
    EXPECT_EQ(a->sizeClass->smartType(), ZelSizeClass::SmartType::unknown) << "before layout";

    struct Case {
        // The first size lies just over a limit: at a width of 375 the compact landscape class
        // needs a height of 210.9375, and 211 meets it. The second is below 320 by 180 and so a
        // thumb.
        Size size;
        ZelSizeClass::SmartType expected;
    } cases[] = {
        {{375, 211}, ZelSizeClass::SmartType::compactLandscape},
        {{200, 112}, ZelSizeClass::SmartType::thumb},
        {{667, 375}, ZelSizeClass::SmartType::regularLandscape},
        {{375, 667}, ZelSizeClass::SmartType::compactPortrait},
        {{1024, 768}, ZelSizeClass::SmartType::regularLandscape},
        {{330, 200}, ZelSizeClass::SmartType::smallLandscape},
    };
    for (const auto& c : cases) {
        manager->playerView()->setFrame({{0, 0}, c.size});
        // The layout pass carries the new host size to the content view, and from there the class
        // reaches the layers.
        manager->playerView()->layoutIfNeeded();
        ASSERT_TRUE(a->sizeClass);
        EXPECT_EQ(a->sizeClass->smartType(), c.expected) << c.size.width << "x" << c.size.height;
        EXPECT_EQ(a->sizeClass, b->sizeClass) << "one instance for all layers";
    }
    // The count is taken first because setNeedsLayout() forces a pass without a change of size,
    // and that pass must not reach the layers again.
    const int count = a->sizeClassCount;
    content()->setNeedsLayout();
    manager->playerView()->layoutIfNeeded();
    EXPECT_EQ(a->sizeClassCount, count) << "same size, nothing published";

    auto late = RecordingLayer::create();
    manager->insert(late, ZelLayerType::error);
    // A layer inserted later gets the current object straight away, without waiting for a layout
    // pass.
    EXPECT_EQ(late->sizeClass, a->sizeClass);
}

TEST_F(ZelLayerManagerTest, ModeChangesFadeTheAdContainerOnly) {
    auto mode = EventMode::create();
    // Registers the manager as an observer of the mode, so the events sent below arrive there.
    mode->add(manager);
    mode->send(&ZelPlayerModeObserver::willChangeToFullscreen); // no ad layer: nothing

    auto ad = ZelAdLayer::create();
    manager->insert(ad, ZelLayerType::ad);
    mode->send(&ZelPlayerModeObserver::willChangeToFullscreen);
    // The container's own alpha jumps to the target at once, while the presentation value read
    // below still moves towards it.
    EXPECT_EQ(ad->adContainer()->alpha(), 0);
    // Near the middle of a fade that is over by 0.335 s, the sum of both steps, and so shorter
    // than the fade of an insertion or removal.
    sim.advance(0.165);
    EXPECT_NEAR(ad->adContainer()->presentation().alpha, 0.5, 0.1);
    sim.advance(0.17);
    EXPECT_EQ(ad->adContainer()->presentation().alpha, 0);
    mode->send(&ZelPlayerModeObserver::didChangeToFullscreen);
    sim.advance(0.34);
    EXPECT_EQ(ad->adContainer()->presentation().alpha, 1);
    // The ad layer itself keeps its alpha; only the container inside it fades.
    EXPECT_EQ(ad->alpha(), 1);
}

TEST_F(ZelLayerManagerTest, AViewInsertedAgainIsRegisteredOnceAndSurvivesAnOldFade) {
    auto view = View::create();
    manager->insert(view, ZelLayerType::externalPlayback, true);
    // The second insertion comes while the first fade is still running and must not add a second
    // entry, because a single removal below has to empty the type.
    manager->insert(view, ZelLayerType::externalPlayback, true);
    EXPECT_EQ(manager->layers(ZelLayerType::externalPlayback)->size(), 1u);
    manager->removeLayer(view, ZelLayerType::externalPlayback, true);
    EXPECT_FALSE(manager->layers(ZelLayerType::externalPlayback))
        << "one removal takes it out of the registry";
    // The removal is 0.2 s into its half second when the view is inserted again. Its old end at
    // 0.5 s and the end of the new fade at 0.7 s both fall within the next step, so a completion
    // that still removed the view would show up.
    sim.advance(0.2);
    manager->insert(view, ZelLayerType::externalPlayback, true);
    sim.advance(1.0);
    EXPECT_NE(place(view), -1) << "the old fade must not pull the view out";
    EXPECT_TRUE(manager->layers(ZelLayerType::externalPlayback));
    EXPECT_EQ(view->alpha(), 1);

    // Moved to another type: registered only there.
    manager->insert(view, ZelLayerType::customLayerAboveControls);
    EXPECT_FALSE(manager->layers(ZelLayerType::externalPlayback));
    EXPECT_EQ(manager->layers(ZelLayerType::customLayerAboveControls)->size(), 1u);
}

TEST_F(ZelLayerManagerTest, ReleaseEmptiesTheStackAndLeavesNothingBehind) {
    // Observes the manager without owning it; the fixture's member keeps it alive until it is
    // cleared below.
    std::weak_ptr<ZelLayerManager> weak = manager;
    std::weak_ptr<ZelDismissLayer> weakDismiss;
    {
        // The dismiss action holds the manager's owner; release must break that.
        auto owner = manager;
        auto dismiss = ZelDismissLayer::create([owner] {});
        weakDismiss = dismiss;
        manager->insert(dismiss, ZelLayerType::dismiss);
        // Inserted with a fade and removed with another at once, so that release() meets
        // animations that are still running.
        manager->insert(ZelAdLayer::create(), ZelLayerType::ad, true);
        manager->removeLayers(ZelLayerType::ad, true);
    }
    // Holds the host view on its own, so its subviews can be checked independently of the
    // manager's life.
    auto playerView = manager->playerView();
    manager->release();
    EXPECT_TRUE(playerView->subviews().empty());
    // Drops the last reference outside the cycle. The manager can expire only if release() let go
    // of the dismiss layer, whose action holds a strong reference back to it.
    manager.reset();
    sim.advance(1.0);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(weakDismiss.expired());
    // Work left in the loop could run after the manager is gone, so none may be pending.
    EXPECT_EQ(sim.loop().pendingCount(), 0u);
    // The message can be expected only when the logger writes at info level; otherwise the second
    // half lets the test pass.
    EXPECT_TRUE(sim.log().contains("Release ZelLayerManager") ||
                !ZelLogger::sharedInstance().shouldWrite(ZelLogType::info));
}

TEST_F(ZelLayerManagerTest, LayersMayChangeTheStackWhileTheManagerCallsThem) {
    // Each layer takes itself out, the first also the other, the moment it is called.
    auto first = ReactingLayer::create(), second = ReactingLayer::create();
    auto other = RecordingLayer::create();
    manager->insert(first, ZelLayerType::customLayerBelowControls);
    manager->insert(second, ZelLayerType::customLayerBelowControls);
    manager->insert(other, ZelLayerType::customLayerAboveControls);
    std::weak_ptr<ZelLayerManager> weak = manager;
    // Captures the manager weakly, because the handlers live in layers which the manager holds,
    // and a strong capture would close a cycle.
    auto takeOut = [weak](const ViewPtr& view, ZelLayerType type) {
        if (auto m = weak.lock())
            m->removeLayer(view, type, false);
    };
    std::weak_ptr<ReactingLayer> weakFirst = first, weakSecond = second;
    std::weak_ptr<RecordingLayer> weakOther = other;
    first->onSizeClass = [=](const ZelSizeClass& sizeClass) {
        // Reacts to the thumb class only, so the class of the initial 375 by 211 frame would leave
        // the stack as it is.
        if (sizeClass.smartType() != ZelSizeClass::SmartType::thumb)
            return;
        takeOut(weakFirst.lock(), ZelLayerType::customLayerBelowControls);
        takeOut(weakOther.lock(), ZelLayerType::customLayerAboveControls);
    };
    second->onSizeClass = [=](const ZelSizeClass& sizeClass) {
        if (sizeClass.smartType() == ZelSizeClass::SmartType::thumb)
            takeOut(weakSecond.lock(), ZelLayerType::customLayerBelowControls);
    };
    // Both sides are below 320 by 180, which gives the thumb class. When the manager passes it on,
    // the first layer removes itself and the other one in the middle of the round. The second
    // layer must still get its call, because only its own handler takes it out, and the type below
    // the controls would otherwise not be empty.
    manager->playerView()->setFrame({0, 0, 200, 112});
    manager->playerView()->layoutIfNeeded();
    EXPECT_FALSE(manager->layers(ZelLayerType::customLayerBelowControls));
    EXPECT_FALSE(manager->layers(ZelLayerType::customLayerAboveControls));
    EXPECT_EQ(content()->subviews().size(), 1u);

    // On reset, one layer takes itself and a later one out; both are reset once.
    manager->insert(first, ZelLayerType::customLayerBelowControls);
    manager->insert(second, ZelLayerType::customLayerBelowControls);
    manager->insert(other, ZelLayerType::customLayerAboveControls);
    // Here the first layer also takes out layers whose reset may still be ahead, so the manager
    // cannot rely on the live registry to find the next one.
    first->onReset = [=] {
        takeOut(weakFirst.lock(), ZelLayerType::customLayerBelowControls);
        takeOut(weakSecond.lock(), ZelLayerType::customLayerBelowControls);
        takeOut(weakOther.lock(), ZelLayerType::customLayerAboveControls);
    };
    manager->reset();
    // Exactly one reset each: a skipped layer would show 0, and one visited again after the change
    // would show 2.
    EXPECT_EQ(first->resets, 1);
    EXPECT_EQ(second->resets, 1);
    EXPECT_EQ(other->resetCount, 1);
    EXPECT_EQ(content()->subviews().size(), 1u);
    // Only the picture's entry is left, in step with the single subview above.
    EXPECT_EQ(manager->sublayer().size(), 1u);
}
