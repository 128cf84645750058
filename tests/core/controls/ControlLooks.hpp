/*
 * Turns the visible state of a control into a short text that tests can compare. look() finds the
 * kind of view by trying casts in turn and formats what that kind shows, using stateName() for
 * buttons.
 */
#pragma once

#include "zel/controls/ZelLoadingViewDefault.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelMultistateLabel.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/platform/ui/Label.hpp"

#include <cstdio>
#include <string>

namespace zel::test {

inline const char* stateName(ZelMultistateButtonState state) {
    switch (state) {
    case ZelMultistateButtonState::playing:
        return "playing";
    case ZelMultistateButtonState::paused:
        return "paused";
    case ZelMultistateButtonState::videoEnded:
        return "videoEnded";
    case ZelMultistateButtonState::fullscreen:
        return "fullscreen";
    case ZelMultistateButtonState::inline_:
        return "inline";
    case ZelMultistateButtonState::muted:
        return "muted";
    case ZelMultistateButtonState::unmuted:
        return "unmuted";
    case ZelMultistateButtonState::default_:
        return "default";
    }
    // Reached only by a value outside the cases above.
    return "?";
}

/// What a bound control shows, in a few words: a button's state (and "off" when disabled), a
/// slider's value, a label's text, a progress bar's progress, a loading view's animation.
inline std::string look(const platform::ui::View& view) {
    char number[32];
    if (auto* button = dynamic_cast<const ZelMultistateButton*>(&view))
        return std::string(stateName(button->multiState())) + (button->isEnabled() ? "" : " off");
    // Matches classes derived from the platform slider too. A disabled slider at 0.5 gives "0.50
    // off".
    if (auto* slider = dynamic_cast<const platform::ui::Slider*>(&view)) {
        std::snprintf(number, sizeof number, "%.2f", slider->value());
        return number + std::string(slider->isEnabled() ? "" : " off");
    }
    // Tried before the plain label, so a view that is both reports its channel and not its text. A
    // channel other than the two named reads as "avPlayer".
    if (auto* label = dynamic_cast<const ZelMultistateLabel*>(&view))
        return label->multiState() == ZelMediaSessionOutputChannel::chromeCast ? "chromeCast"
               : label->multiState() == ZelMediaSessionOutputChannel::airPlay  ? "airPlay"
                                                                               : "avPlayer";
    // "(none)" keeps a label without text apart from one whose text is empty.
    if (auto* label = dynamic_cast<const platform::ui::Label*>(&view))
        return label->text().value_or("(none)");
    if (auto* progress = dynamic_cast<const platform::ui::ProgressView*>(&view)) {
        std::snprintf(number, sizeof number, "%.2f", progress->progress());
        return number;
    }
    if (auto* loading = dynamic_cast<const ZelLoadingViewDefault*>(&view))
        return loading->indicatorView()->isAnimating() ? "animating" : "stopped";
    // A view of no listed kind gives the same empty result as a label with empty text.
    return "";
}

} // namespace zel::test
