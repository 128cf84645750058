/*
 * Taps arrive from recognisers that addGestureRecognizers() makes, pass through seekBack() or
 * seekForward() into seek(), and end in seekRequest(), which shows the feedback text and moves the
 * player. The caller has to hand the recognisers of a tap zone to the matching
 * add...TapRecognizers() method, because seek() tells a zone from a control by looking the sender
 * up in those lists. Views are held weakly and the player strongly, and an expired parent view is
 * the sign that taps no longer count.
 */
#include "PlayerSeekViewHandler.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/controls/ZelControlLayerPlayerAccess.hpp"
#include "zel/controls/ZelImageTextControl.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Image.hpp"
#include "zel/platform/ui/Label.hpp"

#include <algorithm>
#include <cmath>

namespace zel {

using namespace platform::ui;

// Instances have to come from here: weak_from_this() in addGestureRecognizers() yields a usable
// pointer only once a shared_ptr owns the handler.
std::shared_ptr<PlayerSeekViewHandler>
PlayerSeekViewHandler::create(const std::shared_ptr<View>& parentView,
                              const std::shared_ptr<ZelImageTextControl>& seekBackButton,
                              const std::shared_ptr<ZelImageTextControl>& seekForwardButton,
                              const std::shared_ptr<View>& playPauseToggle) {
    auto handler = std::shared_ptr<PlayerSeekViewHandler>(new PlayerSeekViewHandler());
    handler->parentView_ = parentView;
    handler->seekBackButton_ = seekBackButton;
    handler->seekForwardButton_ = seekForwardButton;
    handler->playPauseToggle_ = playPauseToggle;
    return handler;
}

// The exponent grows by a quarter per extra tap and the result is rounded to whole tens. With a
// standard time of 20, one to five taps give 20, 40, 90, 190 and 400: two taps are 20^1.25 = 42.3,
// divided by ten 4.23, rounded 4, so 40. The direction is multiplied in after the power, since a
// negative base with a fractional exponent has no real result. A standard time below 5 rounds to 0
// for one tap.
double PlayerSeekViewHandler::seekStep(double standardSeekTime, int taps, double direction) {
    const double raw = std::pow(standardSeekTime, (taps - 1) * 0.25 + 1) * direction / 10;
    return std::round(raw) * 10; // std::round takes halves away from zero
}

// The sign comes from the direction and not from the step, so a step of 0 backwards still reads "-
// 0".
std::string PlayerSeekViewHandler::feedbackText(double step, double direction) {
    const auto magnitude = static_cast<long long>(std::fabs(std::trunc(step)));
    return std::string(direction > 0 ? "+" : "-") + " " + std::to_string(magnitude) + " " +
           localized("SEEK_SECONDS") + ".";
}

std::vector<std::shared_ptr<TapGestureRecognizer>>
PlayerSeekViewHandler::addGestureRecognizers(View& view, int fewestTaps, int mostTaps,
                                             bool forward) {
    std::vector<std::shared_ptr<TapGestureRecognizer>> made;
    std::weak_ptr<PlayerSeekViewHandler> weak = weak_from_this();
    // Counting down matters, as a recogniser can only wait for ones that exist already. For 1 to 3
    // taps the order is 3, 2, 1: the double tap waits for the triple, and the single tap for both.
    for (int taps = mostTaps; taps >= fewestTaps; --taps) {
        auto recognizer = TapGestureRecognizer::create(taps);
        for (const auto& earlier : made)
            recognizer->requireToFail(earlier);
        // A strong pointer in the subscription would make the recogniser own itself through its
        // subject, and it would never be freed.
        std::weak_ptr<TapGestureRecognizer> weakRecognizer = recognizer;
        // The recogniser owns its subject and with it this subscription; the handler is
        // reached weakly, so a recogniser that outlives it does nothing.
        recognizer->stateChanges()
            .filter([](GestureState s) { return s == GestureState::ended; })
            .subscribe([weak, weakRecognizer, forward](GestureState) {
                auto self = weak.lock();
                auto sender = weakRecognizer.lock();
                if (!self || !sender)
                    return;
                if (forward)
                    self->seekForward(*sender);
                else
                    self->seekBack(*sender);
            });
        view.addGestureRecognizer(recognizer);
        made.push_back(recognizer);
    }
    return made;
}

void PlayerSeekViewHandler::addSeekBackTapRecognizers(
    const std::vector<std::shared_ptr<TapGestureRecognizer>>& recognizers) {
    seekBackTapRecognizers_.insert(seekBackTapRecognizers_.end(), recognizers.begin(),
                                   recognizers.end());
}

void PlayerSeekViewHandler::addSeekForwardTapRecognizers(
    const std::vector<std::shared_ptr<TapGestureRecognizer>>& recognizers) {
    seekForwardTapRecognizers_.insert(seekForwardTapRecognizers_.end(), recognizers.begin(),
                                      recognizers.end());
}

void PlayerSeekViewHandler::seekBack(TapGestureRecognizer& sender) {
    seek(sender, false);
}

void PlayerSeekViewHandler::seekForward(TapGestureRecognizer& sender) {
    seek(sender, true);
}

void PlayerSeekViewHandler::seek(TapGestureRecognizer& sender, bool forward) {
    if (parentView_.expired())
        return; // reset, or the layer is gone
    // The same tap count means different steps by origin. With a standard time of 20, a double tap
    // in a zone counts as one step and seeks 20 seconds, while a double tap on a control counts as
    // two and seeks 40. Zone recognisers therefore have to start at two taps to stay in the range
    // of seekStep().
    const auto& zone = forward ? seekForwardTapRecognizers_ : seekBackTapRecognizers_;
    const int taps = sender.numberOfTapsRequired;
    const double direction = forward ? 1.0 : -1.0;
    const bool fromZone =
        std::any_of(zone.begin(), zone.end(), [&](const auto& r) { return r.get() == &sender; });
    if (fromZone) {
        // Only a zone tap flashes the control of its side; a tap on the control itself gets just
        // the text.
        if (auto button = (forward ? seekForwardButton_ : seekBackButton_).lock())
            showSeekButton(*button);
        seekRequest(taps - 1, direction);
    } else {
        seekRequest(taps, direction);
    }
}

// The text is shown whether or not a player is set, and it states the requested step, not the
// distance the player really moves.
void PlayerSeekViewHandler::seekRequest(int taps, double direction) {
    const double step = seekStep(standardSeekTime, taps, direction);
    showSeekTimeLabel(feedbackText(step, direction));
    if (player_)
        player_->seekBy(step);
}

namespace {

// Fades the view out after the feedback time and takes it away; the timer holds the view.
void fadeOutLater(const std::shared_ptr<View>& view) {
    platform::Timer::scheduled(
        PlayerSeekViewHandler::feedbackDuration, false, [view](platform::Timer&) {
            View::animate(
                PlayerSeekViewHandler::labelFadeDuration, [view] { view->setAlpha(0); },
                [view](bool) { view->removeFromSuperview(); });
        });
}

} // namespace

// Each request makes a label of its own, so labels of quick successive seeks fade and go away
// independently.
void PlayerSeekViewHandler::showSeekTimeLabel(const std::string& text) {
    auto parent = parentView_.lock();
    auto toggle = playPauseToggle_.lock();
    if (!parent)
        return;
    auto label = Label::create();
    label->setTextAlignment(TextAlignment::center);
    label->setFont(getRoboto("RobotoCondensed-Bold", 12));
    label->setTextColor(Color::whiteColor());
    label->setAlpha(0);
    // The label is 96 by 20 and sits centred directly on top of the toggle: a toggle with midX 200
    // and minY 100 gives the frame 152, 80, 96, 20. The toggle's frame is used unconverted, so
    // toggle and parent view have to share one coordinate space.
    if (toggle) {
        const auto frame = toggle->frame();
        label->setFrame({frame.midX() - 48, frame.minY() - 20, 96, 20});
    }
    parent->addSubview(label);
    label->setText(text);
    View::animate(labelFadeDuration, [label] { label->setAlpha(1); });
    fadeOutLater(label);
}

// Flashes a temporary copy laid exactly over the control, leaving the alpha and state of the
// control alone. The template rendering mode lets the white tint replace the image's own colours.
void PlayerSeekViewHandler::showSeekButton(const ZelImageTextControl& button) {
    auto parent = parentView_.lock();
    if (!parent)
        return;
    auto flash = Button::create();
    flash->setTintColor(Color::whiteColor());
    if (auto image = button.imageView()->image())
        flash->setImage(image->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    flash->setAlpha(0);
    flash->setFrame(button.frame());
    flash->contentEdgeInsets = button.contentEdgeInsets();
    parent->addSubview(flash);
    View::animate(flashFadeInDuration, [flash] { flash->setAlpha(1); });
    fadeOutLater(flash);
}

// The recognisers stay in their lists and on their views; it is the empty parentView_ that makes
// seek() return early. Feedback already on screen still fades out, since its timer holds the view
// itself.
void PlayerSeekViewHandler::reset() {
    player_.reset();
    parentView_.reset();
    seekBackButton_.reset();
    seekForwardButton_.reset();
    playPauseToggle_.reset();
}

} // namespace zel
