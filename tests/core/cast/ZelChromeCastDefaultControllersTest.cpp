/*
 * Checks the built-in mini and expanded cast controllers: their geometry, the controls they
 * register with a player binding, the taps they pass to their delegates and the label naming the
 * receiver. `parts` gives the tests the inner views, whose frames are compared with exact
 * rectangles after a forced layout. Taps go through a simulated touch on the window, so hit
 * testing is covered too. The last test drives both controllers through a whole widget with media
 * on the receiver and compares the rendered result with stored pictures.
 */
#include "CastWidgetTestSupport.hpp"

#include "../../ui/GoldenImage.hpp"

#include "zel/controls/ZelLoadingViewDefault.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/GraphicsContext.hpp"
#include "zel/platform/ui/ImageContext.hpp"
#include "zel/platform/ui/Renderer.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/testing/component/CastControllerParts.hpp"
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

using namespace zel;
using namespace zel::platform::ui;
using zel::test::CastWidgetTest;

namespace {

class CountingMiniDelegate : public ZelChromeCastMiniControllerDelegate {
public:
    int clicks = 0;
    void miniControllerWasClicked() override { ++clicks; }
};

class CountingExpandedDelegate : public ZelChromeCastExpandedControllerDelegate {
public:
    int clicks = 0;
    void closeButtonWasClicked() override { ++clicks; }
};

// The controls come back in the order of the binder's records, so comparing this list checks the
// order and any duplicates as well as which controls are registered.
std::vector<ViewPtr> registered(const ZelPlayerControlBinding& binding) {
    std::vector<ViewPtr> views;
    for (const auto& record : binding.binder()->controls())
        views.push_back(record.control);
    return views;
}

using DefaultControllersTest = CastWidgetTest;

} // namespace

TEST_F(DefaultControllersTest, MiniControllerHeightWithAndWithoutAKeyWindow) {
    // The height is 60 plus the bottom inset of the key window. An inset of 34 gives 94, while
    // without a key window the same inset is ignored and the height stays 60.
    struct Case {
        const char* name;
        bool keyWindow;
        double bottomInset;
        float expected;
    } cases[] = {
        {"no key window", false, 34, 60},
        {"key window without inset", true, 0, 60},
        {"key window with a home indicator", true, 34, 94},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The inset is set even when the window is not key, so the first case proves that it is
        // ignored rather than absent.
        window->setSafeAreaInsets({0, 0, c.bottomInset, 0});
        if (c.keyWindow)
            window->makeKey();
        else
            window->resignKey();
        // The controller works out its height when it is made, so the window has to be prepared
        // before this line.
        auto mini = ZelChromeCastDefaultMiniController::create();
        EXPECT_EQ(mini->height(), c.expected);
    }
    // Worked out once, then again at each layout: a new inset shows at the next layout.
    window->makeKey();
    window->setSafeAreaInsets({0, 0, 0, 0});
    auto mini = ZelChromeCastDefaultMiniController::create();
    EXPECT_EQ(mini->height(), 60);
    // The changed inset alone has no effect and the height stays 60. The layout below brings it to
    // 60 + 20 = 80.
    window->setSafeAreaInsets({0, 0, 20, 0});
    EXPECT_EQ(mini->height(), 60);
    mini->view()->setFrame({0, 0, 375, 80});
    mini->view()->layoutIfNeeded();
    EXPECT_EQ(mini->height(), 80);
    // A height set from outside replaces the computed one.
    mini->setHeight(42);
    EXPECT_EQ(mini->height(), 42);
}

TEST_F(DefaultControllersTest, MiniControllerLayoutAndTaps) {
    auto mini = ZelChromeCastDefaultMiniController::create();
    auto delegate = std::make_shared<CountingMiniDelegate>();
    mini->setDelegate(delegate);
    auto view = mini->view();
    // The view is 80 high but its content only 60, which leaves a strip of 20 below the content
    // for the last tap to land in.
    view->setFrame({0, 587, 375, 80});
    window->addSubview(view);
    window->layoutIfNeeded();
    EXPECT_EQ(view->backgroundColor(), Color::whiteColor());
    EXPECT_EQ(parts(*mini).contentView()->frame(), Rect(0, 0, 375, 60));
    EXPECT_EQ(parts(*mini).imageView()->frame(), Rect(0, 0, 80, 60));
    // The button starts at 375 - 6 - 38 = 331, exactly where the expand control ends, so the two
    // tap areas touch without overlapping.
    EXPECT_EQ(parts(*mini).playPauseToggleButton()->frame(), Rect(375 - 6 - 38, 8, 38, 44));
    // The expand control spans the full 80 of the view rather than the 60 of the content, so the
    // strip below the content opens the expanded controller too.
    EXPECT_EQ(parts(*mini).expandControl()->frame(), Rect(0, 0, 375 - 6 - 38, 80));
    // The bar is 3 high and lies on the lower edge of the content, from 57 to 60.
    EXPECT_EQ(parts(*mini).progressBar()->frame(), Rect(0, 57, 375, 3));
    // The title starts 16 to the right of the 80 wide image and ends at 375 - 44 - 16 = 315, clear
    // of the button at 331.
    EXPECT_EQ(parts(*mini).titleLabel()->frame().origin.x, 96);
    EXPECT_EQ(parts(*mini).titleLabel()->frame().origin.y, 10);
    EXPECT_EQ(parts(*mini).titleLabel()->frame().maxX(), 375 - 44 - 16);
    EXPECT_EQ(parts(*mini).subtitleLabel()->frame().maxY(), 48);
    EXPECT_EQ(parts(*mini).progressBar()->progressTintColor, Color::lightGray());
    EXPECT_EQ(parts(*mini).playPauseToggleButton()->tintColor(), Color::black());
    EXPECT_EQ(parts(*mini).playPauseToggleButton()->buttonType(), ButtonType::system);

    TouchSimulator touches(window);
    touches.tap(*parts(*mini).playPauseToggleButton());
    EXPECT_EQ(delegate->clicks, 0) << "the button does not open the expanded controller";
    touches.tap(*parts(*mini).titleLabel());
    EXPECT_EQ(delegate->clicks, 1);
    // A y of 70 is below the content's 60 but inside the view's 80, so this tap reaches only the
    // strip under the content.
    touches.tap(*view, Point{20, 70});
    EXPECT_EQ(delegate->clicks, 2);
    // The delegate is held weakly; without one a tap does nothing.
    delegate.reset();
    EXPECT_FALSE(mini->delegate());
    touches.tap(*parts(*mini).titleLabel());
}

TEST_F(DefaultControllersTest, MiniControllerBindsInOrderAndRebindsTheSameBinding) {
    auto mini = ZelChromeCastDefaultMiniController::create();
    auto binding = ZelPlayerControlBinding::create();
    mini->setBinding(binding);
    // The expand control is not in the list, as it belongs to the controller's own tap handling
    // and not to the player binding.
    const std::vector<ViewPtr> expected{parts(*mini).playPauseToggleButton(),
                                        parts(*mini).progressBar(), parts(*mini).imageView(),
                                        parts(*mini).titleLabel(), parts(*mini).subtitleLabel()};
    EXPECT_EQ(registered(*binding), expected);
    // Setting the same binding again must leave five records, not ten, so the old registrations
    // have to go before the new ones are made.
    mini->setBinding(binding);
    EXPECT_EQ(registered(*binding), expected);
    auto other = ZelPlayerControlBinding::create();
    // Changing the binding moves the controls over: the old binder ends up empty and the new one
    // has them in the same order.
    mini->setBinding(other);
    EXPECT_TRUE(registered(*binding).empty());
    EXPECT_EQ(registered(*other), expected);
    mini->setBinding(nullptr);
    EXPECT_TRUE(registered(*other).empty());
}

TEST_F(DefaultControllersTest, ExpandedControllerBindsInOrderAndUnbindsOnClear) {
    auto expanded = ZelChromeCastDefaultExpandedController::create();
    auto binding = ZelPlayerControlBinding::create();
    expanded->setBinding(binding);
    // The device label and the close button are missing on purpose from this order: one follows
    // the cast session and the other tells the delegate, so neither is driven by the player.
    const std::vector<ViewPtr> expected{parts(*expanded).imageView(),
                                        parts(*expanded).titleLabel(),
                                        parts(*expanded).subtitleLabel(),
                                        parts(*expanded).progressSlider(),
                                        parts(*expanded).elapsedTimeLabel(),
                                        parts(*expanded).durationTimeLabel(),
                                        parts(*expanded).playPauseToggleButton(),
                                        parts(*expanded).muteButton(),
                                        parts(*expanded).loadingView()};
    EXPECT_EQ(registered(*binding), expected);
    expanded->setBinding(nullptr);
    EXPECT_TRUE(registered(*binding).empty());
}

// The card's insets and height by device and orientation when the view loads, and after the
// device turns while the controller is presented.
TEST_F(DefaultControllersTest, ExpandedLayoutConstantsByIdiomAndOrientation) {
    // On a phone the card has a fixed height and is centred. In portrait, 375 - 2 * 24 = 327 wide
    // and (667 - 500) / 2 = 83.5 from the top; in landscape, 667 - 2 * 140 = 387 and (375 - 300) /
    // 2 = 37.5. On a pad the insets of 120 and 200 are fixed and the size follows: 768 - 240 = 528
    // by 1024 - 400 = 624, then 784 by 368 after the turn.
    struct Case {
        const char* name;
        UserInterfaceIdiom idiom;
        bool landscapeAtLoad;
        Rect expected;
        DeviceOrientation turnTo;
        Rect afterTurn;
    } cases[] = {
        {"phone portrait",
         UserInterfaceIdiom::phone,
         false,
         {24, 83.5, 327, 500},
         DeviceOrientation::landscapeLeft,
         {140, 37.5, 387, 300}},
        {"phone landscape",
         UserInterfaceIdiom::phone,
         true,
         {140, 37.5, 387, 300},
         DeviceOrientation::portrait,
         {24, 83.5, 327, 500}},
        {"pad",
         UserInterfaceIdiom::pad,
         false,
         {120, 200, 528, 624},
         DeviceOrientation::landscapeLeft,
         {120, 200, 784, 368}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Application::shared().reset();
        // The idiom and the pad's screen size are set before the window and the controller are
        // made, since both take their dimensions from them.
        platform::ui::Device::current().setUserInterfaceIdiom(c.idiom);
        if (c.idiom == UserInterfaceIdiom::pad)
            Screen::setPortraitSize({768, 1024});
        auto host = ViewController::create();
        auto w = Window::create();
        w->setRootViewController(host);
        w->makeKeyAndVisible();
        // The device turns before the controller exists, so its view loads in landscape. This is a
        // different path from turning while it is presented, which the second half checks.
        if (c.landscapeAtLoad) {
            platform::ui::Device::current().turn(DeviceOrientation::landscapeLeft);
            sim.advance(1);
        }
        auto expanded = ZelChromeCastDefaultExpandedController::create();
        host->present(expanded, false);
        sim.advance(1);
        w->layoutIfNeeded();
        EXPECT_EQ(parts(*expanded).contentView()->frame(), c.expected);
        // Only the phone has a height constraint, because the pad's card gets its height from the
        // insets above and below.
        EXPECT_EQ(bool(parts(*expanded).contentViewHeightConstraint()),
                  c.idiom == UserInterfaceIdiom::phone);
        EXPECT_EQ(expanded->modalTransitionStyle, ModalTransitionStyle::crossDissolve);
        // The button keeps 22 from the top and right edges of the window, not of the card. In
        // phone portrait its x is 375 - 22 - 36 = 317.
        EXPECT_EQ(parts(*expanded).closeButton()->frame(),
                  Rect(w->bounds().size.width - 22 - 36, 22, 36, 36));

        platform::ui::Device::current().turn(c.turnTo);
        // The turn is given a second to finish before the layout is forced, so the frame read
        // below is the final one and not one from the middle of the rotation.
        sim.advance(1);
        w->layoutIfNeeded();
        EXPECT_EQ(parts(*expanded).contentView()->frame(), c.afterTurn);
        expanded->dismiss(false);
        sim.advance(1);
    }
}

TEST_F(DefaultControllersTest, ExpandedCardLayout) {
    auto expanded = ZelChromeCastDefaultExpandedController::create();
    auto view = expanded->view();
    // The view is laid out on its own at a fixed size, without a window, so the numbers below
    // depend only on the controller's constraints.
    view->setFrame({0, 0, 375, 667});
    view->layoutIfNeeded();
    const Rect card = parts(*expanded).contentView()->frame();
    EXPECT_EQ(card, Rect(24, 83.5, 327, 500));
    EXPECT_EQ(parts(*expanded).backgroundView()->frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(parts(*expanded).backgroundView()->backgroundColor(), Color::black().withAlpha(0.8));
    // Frames inside the card are relative to the card. The image takes the top 444 of 500, leaving
    // 56 for the buttons, which is 44 plus a margin of 6 on both sides.
    EXPECT_EQ(parts(*expanded).imageView()->frame(), Rect(0, 0, 327, 444));
    // The slider is centred on the lower edge of the image, so half of it covers the picture and
    // half the button row.
    EXPECT_EQ(parts(*expanded).progressSlider()->center().y, 444);
    EXPECT_EQ(parts(*expanded).progressSlider()->frame().size.width, 327);
    EXPECT_EQ(parts(*expanded).muteButton()->frame(), Rect(6, 500 - 6 - 44, 44, 44));
    // The button is centred across the card, (327 - 40) / 2 = 143.5, and shares the mute button's
    // top at 500 - 6 - 44 = 450.
    EXPECT_EQ(parts(*expanded).playPauseToggleButton()->frame(), Rect(143.5, 450, 40, 44));
    EXPECT_EQ(parts(*expanded).subtitleLabel()->frame().origin.y, 36);
    // The subtitle is the upper of the two labels, and the title hangs 8 below it, so a taller
    // subtitle pushes the title down.
    EXPECT_EQ(parts(*expanded).titleLabel()->frame().origin.y,
              parts(*expanded).subtitleLabel()->frame().maxY() + 8);
    EXPECT_EQ(parts(*expanded).deviceLabel()->frame().maxY(),
              parts(*expanded).progressSlider()->frame().origin.y - 32);
    EXPECT_EQ(parts(*expanded).elapsedTimeLabel()->frame().origin.x, 8);
    EXPECT_EQ(parts(*expanded).durationTimeLabel()->frame().maxX(), 327 - 8);
    EXPECT_EQ(parts(*expanded).loadingView()->center(), Point(163.5, 250));
    // The close button belongs to the whole view and not to the card, so its place does not depend
    // on the card's size.
    EXPECT_EQ(parts(*expanded).closeButton()->superview(), view);
}

TEST_F(DefaultControllersTest, DeviceLabelFollowsTheCast) {
    auto expanded = ZelChromeCastDefaultExpandedController::create();
    // Asking for the view loads it, so the label has its first text before any cast event arrives.
    expanded->view();
    EXPECT_EQ(parts(*expanded).deviceLabel()->text(), "Not connected");
    startCasting();
    EXPECT_EQ(parts(*expanded).deviceLabel()->text(), "Casting to Living room");
    tv->endSession();
    // The label changes through the session's end event, which is delivered only when the
    // simulation runs.
    sim.runUntilIdle();
    EXPECT_EQ(parts(*expanded).deviceLabel()->text(), "Not connected");
}

TEST_F(DefaultControllersTest, CloseButtonTellsTheDelegateOnly) {
    auto expanded = ZelChromeCastDefaultExpandedController::create();
    auto view = expanded->view();
    view->setFrame({0, 0, 375, 667});
    // The view has to be in the window, since the simulated touches find their target from there.
    window->addSubview(view);
    window->layoutIfNeeded();
    TouchSimulator touches(window);
    touches.tap(*parts(*expanded).closeButton()); // no delegate: nothing happens
    auto delegate = std::make_shared<CountingExpandedDelegate>();
    expanded->setDelegate(delegate);
    touches.tap(*parts(*expanded).closeButton());
    EXPECT_EQ(delegate->clicks, 1);
    // A tap on another button of the card must leave the count at 1, so the delegate hears of the
    // close button and not of taps in general.
    touches.tap(*parts(*expanded).muteButton());
    EXPECT_EQ(delegate->clicks, 1);
}

// Pictures of the two built-in controllers while the receiver plays a video with its title
// and competition (no image: the thumbnail stays empty).
TEST_F(DefaultControllersTest, GoldenMiniAndExpandedWithMediaOnTheReceiver) {
    // A pitch for a picture.
    auto loader = std::make_shared<ImmediateImageLoader>();
    auto context = ImageContext::begin({160, 120}, true, 1);
    ASSERT_TRUE(context);
    // The shapes are painted in order. The second circle, 32 across in the ground's colour, covers
    // the middle of the white one, 40 across, and leaves a ring 4 wide around the centre at (80,
    // 60), which also hides the line inside it.
    context->context().fillRect({0, 0, 160, 120}, Color::rgba(0.15, 0.55, 0.25));
    context->context().fillRect({78, 0, 4, 120}, Color::whiteColor());
    context->context().fillEllipse({60, 40, 40, 40}, Color::whiteColor());
    context->context().fillEllipse({64, 44, 32, 32}, Color::rgba(0.15, 0.55, 0.25));
    const std::string imageUrl = "https://img.example/final.jpg";
    // The image is stored under the same address that the media metadata names below, so the
    // loader can supply it without a network.
    loader->setImage(imageUrl, context->makeImage());
    // The loader is shared by the whole process, so it is installed before the status that asks
    // for the image and removed at the end to keep it from other tests.
    ImageLoader::setShared(loader);

    auto miniHolder = View::create({0, 0, 375, 94});
    auto cardHolder = View::create({0, 0, 375, 667});
    // The widget owns the two controllers and places them in these holder views, so the test
    // renders the holders and does not build the controllers itself.
    auto widget = ZelChromeCastWidgetController::create(ZelChromeCastWidgetSettings::create(
        ZelChromeCastMiniControllerSettings::addTo(miniHolder),
        ZelChromeCastExpandedControllerSettings::addTo(cardHolder)));
    connect();
    platform::cast::MediaStatus playing = status(1);
    platform::cast::MediaInformation information;
    information.streamType = platform::cast::MediaStreamType::buffered;
    information.streamDuration = 600;
    platform::cast::MediaMetadata metadata;
    metadata.setString(platform::cast::MediaMetadata::titleKey, "Final");
    metadata.setString(platform::cast::MediaMetadata::subtitleKey, "Cup, second half");
    metadata.addImage({*platform::Url::parse(imageUrl), 0, 0});
    information.metadata = metadata;
    playing.mediaInformation = information;
    // At 150 of 600 the progress bar and the slider stand at a quarter, a position that is easy to
    // tell from empty or full in the pictures.
    playing.streamPosition = 150;
    tv->sendStatus(playing);
    sim.runUntilIdle();
    // The state is asserted first, because a picture of a widget that is not showing its mini
    // controller would be a less clear failure.
    ASSERT_EQ(widget->widgetState(), ZelChromeCastWidgetState::mini);

    // The holders are in no window, so layout is forced before rendering to give the views their
    // frames.
    miniHolder->layoutIfNeeded();
    EXPECT_TRUE(
        zel::test::matchesGolden(Renderer::render(*miniHolder, 2), "zel-cast-mini-controller"));

    // The widget is told of the click directly, as the mini controller would do through its
    // delegate, since the holder is not in a window that could take a touch.
    widget->miniControllerWasClicked();
    sim.runUntilIdle();
    cardHolder->layoutIfNeeded();
    EXPECT_TRUE(
        zel::test::matchesGolden(Renderer::render(*cardHolder, 1), "zel-cast-expanded-controller"));
    ImageLoader::setShared(nullptr);
}
