/*
 * Takes a multistate button through stored images, state changes and a tap, reading back its state
 * and its image for the normal control state. Images are stored per state, and a state change
 * picks the one to show. Storing for a state that is not current changes only the store, while
 * storing or removing for the current state shows at once. The tests build on this difference, so
 * the order of storing and switching matters.
 */
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;
using State = ZelMultistateButtonState;

namespace {

ImagePtr image(const char* name) {
    return Image::make({20, 20}, 2, name);
}

} // namespace

TEST(ZelMultistateButtonTest, ShowsTheImageOfItsStateOnlyAfterTheStateChanges) {
    zel::test::SimPlatform sim;
    auto playing = image("playing"), paused = image("paused"), fallback = image("default");
    // Each step: what the owner does, then the state and the shown image.
    struct Step {
        const char* what;
        std::function<void(ZelMultistateButton&)> act;
        State state;
        ImagePtr shown;
    };
    // The rows share one button, so each starts from the images and state left by those above it.
    // Moving a row changes what the later ones expect: "back to playing" finds its image only
    // because "store playing" ran earlier.
    const Step steps[] = {
        {"fresh", [](auto&) {}, State::default_, nullptr},
        {"store playing", [&](auto& b) { b.setImageForMultiState(playing, State::playing); },
         State::default_, nullptr},
        {"switch to playing", [](auto& b) { b.setMultiState(State::playing); }, State::playing,
         playing},
        {"store paused", [&](auto& b) { b.setImageForMultiState(paused, State::paused); },
         State::playing, playing},
        {"switch to paused", [](auto& b) { b.setMultiState(State::paused); }, State::paused,
         paused},
        {"switch to a state without image", [](auto& b) { b.setMultiState(State::muted); },
         State::muted, nullptr},
        {"back to playing", [](auto& b) { b.setMultiState(State::playing); }, State::playing,
         playing},
        {"remove another state's image",
         [](auto& b) { b.setImageForMultiState(nullptr, State::paused); }, State::playing, playing},
        {"remove the current state's image",
         [](auto& b) { b.setImageForMultiState(nullptr, State::playing); }, State::playing,
         nullptr},
        {"store default elsewhere",
         [&](auto& b) { b.setImageForMultiState(fallback, State::default_); }, State::playing,
         nullptr},
        {"switch to default", [](auto& b) { b.setMultiState(State::default_); }, State::default_,
         fallback},
    };
    auto button = ZelMultistateButton::create();
    for (const auto& step : steps) {
        step.act(*button);
        EXPECT_EQ(button->multiState(), step.state) << step.what;
        EXPECT_EQ(button->image(controlNormal), step.shown) << step.what;
    }
    // Storing null erases the entry instead of keeping an empty one. Playing and paused are put in
    // and taken out, muted never had an image, and default stays, which leaves 1.
    EXPECT_EQ(button->imagesForStates().size(), 1u) << "only the default image is left";
}

TEST(ZelMultistateButtonTest, DefaultImageShowsAtOnceAndTheSameStateReappliesNothing) {
    zel::test::SimPlatform sim;
    auto button = ZelMultistateButton::create({0, 0, 44, 44}, ButtonType::system);
    EXPECT_EQ(button->buttonType(), ButtonType::system);
    EXPECT_EQ(button->frame(), (Rect{0, 0, 44, 44}));
    auto fallback = image("default");
    // A new button is in the default state, so this stores for the current state and needs no
    // state change to show.
    button->setImageForMultiState(fallback, State::default_);
    EXPECT_EQ(button->image(controlNormal), fallback);

    // An image the owner put there directly survives writing the current state again.
    auto direct = image("direct");
    button->setImage(direct, controlNormal);
    // The stored image is still fallback, so a reapplied state would put it in place of the direct
    // one.
    button->setMultiState(State::default_);
    EXPECT_EQ(button->image(controlNormal), direct);
}

TEST(ZelMultistateButtonTest, ATapDoesNotChangeTheState) {
    zel::test::SimPlatform sim;
    auto root = View::create({0, 0, 100, 100});
    auto button = ZelMultistateButton::create({10, 10, 40, 40});
    root->addSubview(button);
    button->setMultiState(State::paused);
    int taps = 0;
    button->addAction([&](Control&, unsigned) { ++taps; }, touchUpInside);
    // With the state at paused beforehand, a button that toggled itself would be caught, and the
    // count of 1 shows that the tap did arrive.
    TouchSimulator(root).tap(*button);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(button->multiState(), State::paused);
}
