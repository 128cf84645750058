/*
 * Checks how an overlay layer places its controls from a configuration that names control types
 * for its slots. The fixture registers five controls with the layer and adds them as subviews; a
 * test then fills the positions, applies the configuration and reads the frames after a layout
 * pass. Placement happens during layout, through constraints that the layer keeps and exposes.
 * They stay the same while nothing relevant changes, and are replaced when the size, the positions
 * or a control changes. A control is placed only if it is both registered and a subview.
 */
#include "zel/controls/ZelConfigPlayerControlOverlayView.hpp"

#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerControlsPositionConfig.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;
using Type = ZelPlayerControlType_research;

namespace {

// No frame is set: the 30 × 30 image gives the button its size, and the expected frames below rely
// on that.
std::shared_ptr<ZelMultistateButton> button30() {
    auto button = ZelMultistateButton::create();
    button->setImageForMultiState(Image::make({30, 30}, 2), ZelMultistateButtonState::default_);
    return button;
}

// A 400 × 300 layer with all five controls set and added, and a configuration to fill.
class ConfigOverlayTest : public ::testing::Test {
protected:
    // Works on whatever layer and positions currently point to, so a test can replace both and
    // call it again.
    void SetUp() override {
        layer->setFrame({0, 0, 400, 300});
        layer->setPlayButton(play);
        layer->setPauseButton(pause);
        layer->setPlayPauseToggleButton(toggle);
        layer->setFullscreenButton(fullscreen);
        layer->setProgressSlider(slider);
        for (const auto& control :
             std::initializer_list<std::shared_ptr<View>>{play, pause, toggle, fullscreen, slider})
            layer->addSubview(control);
        config->setControlElementPositions(positions);
    }
    void apply() {
        layer->setConfig(config);
        layer->layoutIfNeeded();
    }
    // Counts what the layer really holds, so old constraints left active would show up even if
    // placementConstraints no longer lists them.
    std::size_t activeConstraints() const {
        std::size_t n = 0;
        for (const auto& c : layer->constraints())
            n += c->isActive();
        return n;
    }

    zel::test::SimPlatform sim;
    // Members are initialized in the order they are declared, so binding must stay above layer,
    // which is created from it.
    std::shared_ptr<ZelPlayerControlBinding> binding = ZelPlayerControlBinding::create();
    std::shared_ptr<ZelConfigPlayerControlOverlayView> layer =
        ZelConfigPlayerControlOverlayView::create(binding);
    std::shared_ptr<ZelMultistateButton> play = button30(), pause = button30(), toggle = button30(),
                                         fullscreen = button30();
    std::shared_ptr<ZelSlider> slider = ZelSlider::create({0, 0, 120, 31});
    std::shared_ptr<ZelPlayerConfig> config = ZelPlayerConfig::create("https://cdn.example/a.m3u8");
    std::shared_ptr<ZelPlayerControlsPositionConfig> positions =
        std::make_shared<ZelPlayerControlsPositionConfig>();
};

} // namespace

TEST_F(ConfigOverlayTest, FulfilsTheControlLayerContractAndPlacesNothingWithoutPositions) {
    EXPECT_EQ(layer->layerView(), layer);
    EXPECT_EQ(layer->controlBinding(), binding);
    EXPECT_EQ(layer->playerSizeClass()->smartType(), ZelSizeClass::SmartType::unknown);
    EXPECT_EQ(ZelConfigPlayerControlOverlayView::create(binding)->frame(), Rect{});
    layer->setPlayerConfig(config);
    EXPECT_EQ(layer->playerConfig(), config);
    layer->reset();
    EXPECT_EQ(layer->playerConfig(), config) << "reset does nothing";

    layer->setFrame({0, 0, 400, 300});
    layer->layoutIfNeeded(); // no configuration
    config->setControlElementPositions(nullptr);
    layer->setPlayerConfig(config); // the player's configuration is not the one applied
    layer->layoutIfNeeded();
    apply(); // a configuration without positions
    EXPECT_TRUE(layer->placementConstraints().empty());
    // A control that is not placed must keep this flag; the layer turns it off only for those it
    // places.
    EXPECT_TRUE(toggle->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(layer->control(Type::slider), slider);
    EXPECT_EQ(layer->control(Type::playPauseToggle), toggle);
}

TEST_F(ConfigOverlayTest, CornersHoldRowsAndTheMiddleHoldsCentredControls) {
    struct Case {
        const char* what;
        std::function<void(ZelPlayerControlsPositionConfig&)> arrange;
        std::vector<std::pair<std::shared_ptr<View>, Rect>> expected;
    };
    // The margin and the gap between neighbours are both 16. On a 400 × 300 layer the second
    // control on the left starts at 16 + 30 + 16 = 62, the first on the right at 400 - 16 - 30 =
    // 354 and the second at 354 - 16 - 30 = 308; bottom rows start at 300 - 16 - 30 = 254.
    // Right-hand rows are listed from the corner inwards. Centred buttons start at (400 - 30) / 2
    // = 185, and the slider of height 31 at (300 - 31) / 2 = 134.5.
    const Case cases[] = {
        {"top left",
         [](auto& p) {
             p.topLeft = {{Type::playPauseToggle, Type::fullscreenButton}};
         },
         {{toggle, {16, 16, 30, 30}}, {fullscreen, {62, 16, 30, 30}}}},
        {"top right",
         [](auto& p) {
             p.topRight = {{Type::fullscreenButton, Type::playPauseToggle}};
         },
         {{fullscreen, {354, 16, 30, 30}}, {toggle, {308, 16, 30, 30}}}},
        {"bottom left",
         [](auto& p) {
             p.bottomLeft = {{Type::playButton, Type::pauseButton}};
         },
         {{play, {16, 254, 30, 30}}, {pause, {62, 254, 30, 30}}}},
        {"bottom right",
         [](auto& p) {
             p.bottomRight = {{Type::pauseButton, Type::playButton}};
         },
         {{pause, {354, 254, 30, 30}}, {play, {308, 254, 30, 30}}}},
        {"top middle",
         [](auto& p) { p.topMiddle = Type::playPauseToggle; },
         {{toggle, {185, 16, 30, 30}}}},
        {"middle",
         [](auto& p) { p.middleMiddle = Type::slider; },
         {{slider, {50, 134.5, 300, 31}}}},
        {"bottom middle",
         [](auto& p) { p.bottomMiddle = Type::playPauseToggle; },
         {{toggle, {185, 254, 30, 30}}}},
        {"every slot at once",
         [](auto& p) {
             p.topLeft = {{Type::playButton}};
             p.topRight = {{Type::pauseButton}};
             p.bottomRight = {{Type::fullscreenButton}};
             p.middleMiddle = Type::slider;
             p.bottomMiddle = Type::playPauseToggle;
         },
         {{play, {16, 16, 30, 30}},
          {pause, {354, 16, 30, 30}},
          {fullscreen, {354, 254, 30, 30}},
          {slider, {50, 134.5, 300, 31}},
          {toggle, {185, 254, 30, 30}}}},
    };
    for (const auto& c : cases) {
        layer = ZelConfigPlayerControlOverlayView::create(binding); // a fresh layer each time
        positions = std::make_shared<ZelPlayerControlsPositionConfig>();
        // Called by hand because layer and positions were just replaced; it registers the same
        // controls with the new layer and connects the new positions to the configuration.
        SetUp();
        c.arrange(*positions);
        apply();
        for (const auto& [view, frame] : c.expected) {
            EXPECT_FALSE(view->translatesAutoresizingMaskIntoConstraints()) << c.what;
            EXPECT_EQ(view->frame(), frame) << c.what << " " << view->typeName();
        }
    }
}

TEST_F(ConfigOverlayTest, ASliderAfterAButtonStartsSixteenPointsOnWithTheSameBottom) {
    positions->topLeft = {{Type::playPauseToggle, Type::slider}};
    apply();
    EXPECT_EQ(toggle->frame(), (Rect{16, 16, 30, 30}));
    EXPECT_EQ(slider->frame().minX(), 62);
    // Button and slider differ in height, 30 against 31, so they share the bottom edge, 16 + 30 =
    // 46, and not the top.
    EXPECT_EQ(slider->frame().maxY(), 46);
}

TEST_F(ConfigOverlayTest, EntriesWithoutAControlAreSkippedAndTheNextTakesTheirPlace) {
    layer->setPauseButton(nullptr);
    auto outside = button30(); // set, but never added to the layer
    layer->setPlayButton(outside);
    // Two of the four entries cannot be placed: pause is null and play is not a subview. The gap
    // is counted from the toggle, so fullscreen lands at 16 + 30 + 16 = 62.
    positions->topLeft = {
        {Type::pauseButton, Type::playPauseToggle, Type::playButton, Type::fullscreenButton}};
    apply();
    EXPECT_EQ(toggle->frame(), (Rect{16, 16, 30, 30})) << "the first set control takes the corner";
    EXPECT_EQ(fullscreen->frame(), (Rect{62, 16, 30, 30})) << "placed after the last placed one";
    EXPECT_TRUE(outside->translatesAutoresizingMaskIntoConstraints());

    // Added to the layer later, it is placed at the next layout.
    layer->addSubview(outside);
    // The added button now takes its listed place between the two others, which pushes fullscreen
    // on to 62 + 30 + 16 = 108.
    layer->layoutIfNeeded();
    EXPECT_EQ(outside->frame(), (Rect{62, 16, 30, 30}));
    EXPECT_EQ(fullscreen->frame(), (Rect{108, 16, 30, 30}));
}

TEST_F(ConfigOverlayTest, AControlListedTwiceIsPlacedOnceWhereItIsFirstListed) {
    positions->bottomRight = {{Type::playPauseToggle}};
    positions->topLeft = {{Type::playPauseToggle}};
    positions->bottomMiddle = Type::playPauseToggle;
    positions->topMiddle = Type::slider;
    positions->middleMiddle = Type::slider;
    apply();
    EXPECT_EQ(toggle->frame(), (Rect{16, 16, 30, 30})) << "top left comes first";
    EXPECT_EQ(slider->frame().minY(), 16) << "top middle comes before the middle";
    // Each placed control takes two constraints here, and the repeated entries add none.
    EXPECT_EQ(layer->placementConstraints().size(), 2u + 2u);
}

TEST_F(ConfigOverlayTest, PlacesOncePerChangeNotOnEveryLayoutPass) {
    positions->topLeft = {{Type::playPauseToggle, Type::fullscreenButton}};
    apply();
    // A copy of the list, so the old constraints can still be examined after the layer has
    // replaced them.
    auto first = layer->placementConstraints();
    std::size_t active = activeConstraints();
    ASSERT_EQ(first.size(), 4u);
    for (int pass = 0; pass < 3; ++pass) {
        layer->setNeedsLayout();
        layer->layoutIfNeeded();
    }
    EXPECT_EQ(layer->placementConstraints(), first) << "the same constraints, not new ones";
    EXPECT_EQ(activeConstraints(), active);

    // A new size places anew, replacing the earlier constraints.
    layer->setFrame({0, 0, 640, 360});
    layer->layoutIfNeeded();
    EXPECT_NE(layer->placementConstraints(), first);
    for (const auto& c : first)
        EXPECT_FALSE(c->isActive());
    // The same total as before means the new set replaced the old one instead of being added to
    // it.
    EXPECT_EQ(activeConstraints(), active);
    EXPECT_EQ(fullscreen->frame(), (Rect{62, 16, 30, 30}));

    // So does a change of the positions, even made in place.
    positions->topLeft.reset();
    positions->bottomRight = {{Type::playPauseToggle}};
    // The positions object is the same one as before, so the layer has to be told to lay out and
    // must then notice changed contents, not a changed pointer. The toggle moves to 640 - 16 - 30
    // = 594 and 360 - 16 - 30 = 314.
    layer->setNeedsLayout();
    layer->layoutIfNeeded();
    EXPECT_EQ(toggle->frame(), (Rect{594, 314, 30, 30}));
    EXPECT_EQ(layer->placementConstraints().size(), 2u);

    // And a replaced control: the old one is let go, the new one placed.
    auto other = button30();
    layer->addSubview(other);
    layer->setPlayPauseToggleButton(other);
    layer->layoutIfNeeded();
    EXPECT_EQ(other->frame(), (Rect{594, 314, 30, 30}));
    EXPECT_TRUE(toggle->constraintsAffectingLayout().empty());

    // Without a configuration every placement constraint goes.
    layer->setConfig(nullptr);
    layer->layoutIfNeeded();
    EXPECT_TRUE(layer->placementConstraints().empty());
    EXPECT_TRUE(other->constraintsAffectingLayout().empty());
}
