/*
 * Builds a complete control layer in code: the constructor creates the widgets, and `build()`
 * wires them to the fading handler and the optional binding and lays them out. The output label's
 * state is the shared truth about where the picture plays. `isOnDevice()` reads it, the fading
 * gate answers from it, and a change of it shifts the background and stops or restarts the
 * countdown. `reset()` undoes the wiring, called directly or when the layer leaves its superview,
 * and from then on a null `disposeBag_` marks the layer as finished.
 */
#include "zel/ZelPlayerControlLayer_Trial.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/cast/ZelCastButton.hpp"
#include "zel/cast/ZelChromeCastDefaultDialogView.hpp"
#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/controls/PlayerFadingHandler.hpp"
#include "zel/controls/ZelLoadingViewDefault.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/ui/AttributedString.hpp"
#include "zel/platform/ui/Image.hpp"
#include "zel/platform/ui/Screen.hpp"

namespace zel {

using namespace platform::ui;

namespace {

std::shared_ptr<ZelMultistateButton> systemButton() {
    return ZelMultistateButton::create({}, ButtonType::system);
}

} // namespace

// The controls may hide only while the picture plays on the device; playback itself does not
// matter. Holds the layer weakly, as the handler holds its delegate strongly.
class ZelPlayerControlLayer_Trial::FadingGate : public PlayerFadingHandlerDelegate {
public:
    explicit FadingGate(std::weak_ptr<ZelPlayerControlLayer_Trial> layer)
        : layer_(std::move(layer)) {}
    // A paused video on the device answers true; one running over AirPlay answers false, which
    // keeps its controls on screen.
    bool fadingHandlerIsVideoPlaying() override {
        // The local strong pointer keeps the layer alive during the query. With the layer gone the
        // answer is false.
        auto layer = layer_.lock();
        return layer && layer->isOnDevice();
    }

private:
    std::weak_ptr<ZelPlayerControlLayer_Trial> layer_;
};

ZelPlayerControlLayer_Trial::DeviceTraitStatus
ZelPlayerControlLayer_Trial::currentDeviceTraitStatus() {
    using enum UserInterfaceSizeClass;
    // Reads the screen's traits, not the layer's own size, so a small inline player on a screen
    // with regular width and height still counts as regular in both.
    const auto traits = Screen::traitCollection();
    const auto h = traits.horizontalSizeClass, v = traits.verticalSizeClass;
    if (h == regular && v == regular)
        return DeviceTraitStatus::regularWidthRegularHeight;
    if (h == regular && v == compact)
        return DeviceTraitStatus::regularWidthCompactHeight;
    if (h == compact && v == compact)
        return DeviceTraitStatus::compactWidthCompactHeight;
    // Catches compact width with regular height and also unspecified traits, which thus get the
    // smallest centre button.
    return DeviceTraitStatus::compactWidthRegularHeight;
}

double ZelPlayerControlLayer_Trial::centerButtonSize(DeviceTraitStatus status) {
    // There is no default case, so a compiler can warn about a newly added status. The return
    // after the switch serves the compact-width, regular-height case and gives a defined result
    // for a value outside the enumeration.
    switch (status) {
    case DeviceTraitStatus::regularWidthRegularHeight:
        return 150;
    case DeviceTraitStatus::regularWidthCompactHeight:
    case DeviceTraitStatus::compactWidthCompactHeight:
        return 155;
    case DeviceTraitStatus::compactWidthRegularHeight:
        break;
    }
    return 65;
}

// Creates the parts unconnected; parents, bindings and constraints wait for `build()`. The cast
// button is not among them: it is made in `setupChromeCastButton()`, which is why later code tests
// it for null.
ZelPlayerControlLayer_Trial::ZelPlayerControlLayer_Trial(
    std::shared_ptr<ZelPlayerControlBinding> binding)
    : View(Rect{}), sizeClass_(ZelSizeClass::create()), controlBinding_(std::move(binding)),
      contentView_(View::create()), dismissButton_(systemButton()),
      playPauseToggleButton_(systemButton()), fullscreenButton_(systemButton()),
      progressSlider_(ZelSlider::create()), elapsedTimeLabel_(Label::create()),
      durationTimeLabel_(Label::create()), livestreamOffsetLabel_(Label::create()),
      liveButton_(systemButton()), seekBackButton_(systemButton()),
      seekForwardButton_(systemButton()), loadingView_(ZelLoadingViewDefault::create()),
      muteButton_(systemButton()), volumeSlider_(ZelSlider::create()),
      outputChannelLabel_(ZelMultistateLabel::create()), titleLabel_(Label::create()),
      mpVolume_(SystemVolumeView::create()), externalEventStackView_(StackView::create()) {}

std::shared_ptr<ZelPlayerControlLayer_Trial>
ZelPlayerControlLayer_Trial::create(std::shared_ptr<ZelPlayerControlBinding> binding) {
    // Two steps, because `build()` calls `shared()` and that needs a shared pointer already owning
    // the layer.
    auto layer = View::make<ZelPlayerControlLayer_Trial>(std::move(binding));
    layer->build();
    return layer;
}

ZelPlayerControlLayer_Trial::~ZelPlayerControlLayer_Trial() {
    // Covers a layer released without `reset()`, and one on which `build()` never ran and which
    // therefore has no handler. After a `reset()` the handler is simply reset a second time.
    if (fadingHandler_)
        fadingHandler_->reset();
}

// ---------------------------------------------------------------------------------------------
// Build

void ZelPlayerControlLayer_Trial::build() {
    addSubview(contentView_);
    auto self = std::static_pointer_cast<ZelPlayerControlLayer_Trial>(shared());
    // Has to come before the widgets are set up: `setupButton()`, `setupSlider()` and the cast
    // button's setup call `addEvents()` on the handler without a null test.
    fadingHandler_ = PlayerFadingHandler::create(self, contentView_);
    // Delay and delegate are in place before `start()`, so the first countdown already runs with
    // both.
    fadingHandler_->setTime(fadeDelay);
    fadingHandler_->setDelegate(std::make_shared<FadingGate>(self));
    // The countdown runs from the layer's making, whether the video plays or not.
    fadingHandler_->start(PlayerFadingAction::noFade());
    contentView_->setBackgroundColor(Color::black().withAlpha(deviceBackgroundAlpha));

    // Passing false leaves this button's touches out of the fading handler, unlike those of the
    // other buttons.
    setupButton(dismissButton_, false);
    dismissButton_->setImage(Image::namedTemplate("close"), controlNormal);
    // The binding is optional. Without one the layer is still built and laid out, but its controls
    // are driven by nothing, so every bind call in the build steps has this test.
    if (controlBinding_)
        controlBinding_->bindDismissButton(dismissButton_);
    contentView_->addSubview(dismissButton_);

    setupButton(playPauseToggleButton_, true);
    // The button keeps one image per state, so whoever changes the state needs to know nothing
    // about images.
    playPauseToggleButton_->setImageForMultiState(Image::namedTemplate("pause"),
                                                  ZelMultistateButtonState::playing);
    playPauseToggleButton_->setImageForMultiState(Image::namedTemplate("play"),
                                                  ZelMultistateButtonState::paused);
    playPauseToggleButton_->setImageForMultiState(Image::namedTemplate("replay"),
                                                  ZelMultistateButtonState::videoEnded);
    if (controlBinding_)
        controlBinding_->bindPlayPauseToggle(playPauseToggleButton_);
    contentView_->addSubview(playPauseToggleButton_);

    setupButton(fullscreenButton_, true);
    fullscreenButton_->setImageForMultiState(Image::namedTemplate("fullscreen"),
                                             ZelMultistateButtonState::inline_);
    fullscreenButton_->setImageForMultiState(Image::namedTemplate("fullscreen-back"),
                                             ZelMultistateButtonState::fullscreen);
    if (controlBinding_)
        controlBinding_->bindFullscreenToggleButton(fullscreenButton_);
    contentView_->addSubview(fullscreenButton_);

    setupSlider(progressSlider_);
    if (controlBinding_)
        controlBinding_->bindProgressSlider(progressSlider_);
    contentView_->addSubview(progressSlider_);

    setupTimeLabel(elapsedTimeLabel_);
    if (controlBinding_)
        controlBinding_->bindElapsedTimeLabel(elapsedTimeLabel_);
    contentView_->addSubview(elapsedTimeLabel_);
    setupTimeLabel(durationTimeLabel_);
    if (controlBinding_)
        controlBinding_->bindDurationTimeLabel(durationTimeLabel_);
    contentView_->addSubview(durationTimeLabel_);
    setupTimeLabel(livestreamOffsetLabel_);
    if (controlBinding_)
        controlBinding_->bindLivestreamOffsetLabel(livestreamOffsetLabel_);
    contentView_->addSubview(livestreamOffsetLabel_);

    // This button skips `setupButton()`: it registers its touches itself and keeps its default
    // content insets, as it carries a title beside its image.
    fadingHandler_->addEvents(*liveButton_);
    liveButton_->setTintColor(Color::whiteColor());
    liveButton_->setTitle("Live");
    liveButton_->titleLabel()->setFont(getRoboto("RobotoCondensed-Bold", 16));
    liveButton_->setImage(Image::namedTemplate("live-indicator"), controlNormal);
    if (controlBinding_)
        controlBinding_->bindLiveButton(liveButton_);
    contentView_->addSubview(liveButton_);

    // Deduction turns both literals into `const char*`, so the two pairs have one type although
    // the names differ in length; the braced list of the loop requires that.
    for (const auto& [button, image] :
         {std::pair{seekBackButton_, "rewind"}, std::pair{seekForwardButton_, "fastforward"}}) {
        setupButton(button, true);
        button->titleLabel()->setTextAlignment(TextAlignment::center);
        button->setImage(Image::namedTemplate(image), controlNormal);
        if (controlBinding_) {
            // Compares pointers, not contents, to choose the direction. Renaming or swapping the
            // images has no influence on which bind call is made.
            if (button == seekBackButton_)
                controlBinding_->bindSeekBackButton(button);
            else
                controlBinding_->bindSeekForwardButton(button);
        }
        contentView_->addSubview(button);
    }

    if (controlBinding_)
        controlBinding_->bindLoadingView(loadingView_);
    contentView_->addSubview(loadingView_);

    setupButton(muteButton_, true);
    muteButton_->setImageForMultiState(Image::namedTemplate("volume"),
                                       ZelMultistateButtonState::unmuted);
    muteButton_->setImageForMultiState(Image::namedTemplate("volume-mute"),
                                       ZelMultistateButtonState::muted);
    if (controlBinding_)
        controlBinding_->bindMuteButton(muteButton_);
    contentView_->addSubview(muteButton_);

    setupSlider(volumeSlider_);
    if (controlBinding_)
        controlBinding_->bindVolumeSlider(volumeSlider_);
    contentView_->addSubview(volumeSlider_);

    externalEventStackView_->setAxis(LayoutAxis::vertical);
    externalEventStackView_->setAlignment(StackAlignment::center);
    externalEventStackView_->setDistribution(StackDistribution::equalCentering);
    contentView_->addSubview(externalEventStackView_);

    // Adds the cast button to the stack before the system view is added below, and this order puts
    // it on top in the vertical stack.
    setupChromeCastButton();
    // With the slider switched off, the system volume view is left with its route button, which
    // fits the 38-point square it gets.
    mpVolume_->setShowsVolumeSlider(false);
    externalEventStackView_->addArrangedSubview(mpVolume_);

    setupOutputLabel();
    // Comes last because constraints between views need a common ancestor, so each view must
    // already be in the tree. The cast button must exist too, or its size constraints would be
    // skipped.
    setupConstraints();
}

void ZelPlayerControlLayer_Trial::setupButton(const std::shared_ptr<ZelMultistateButton>& button,
                                              bool fades) {
    // Registers the button's touches with the fading handler, so that using a control counts as
    // activity.
    if (fades)
        fadingHandler_->addEvents(*button);
    // The insets come off the fixed size: a 38-point button leaves 18 points for its image, and
    // the centre button at 65 leaves 45.
    button->setContentEdgeInsets({10, 10, 10, 10});
}

void ZelPlayerControlLayer_Trial::setupTimeLabel(const std::shared_ptr<Label>& label) {
    label->setTextColor(Color::whiteColor());
    label->setFont(getRoboto("RobotoCondensed-Bold", 16));
}

void ZelPlayerControlLayer_Trial::setupSlider(const std::shared_ptr<ZelSlider>& slider) {
    // Dragging has to reach the fading handler as well, not just taps on buttons.
    fadingHandler_->addEvents(*slider);
    slider->setThumbImage(Image::filledCircle(12, Color::whiteColor()), controlNormal);
    // The larger circle makes the thumb grow while it is held.
    slider->setThumbImage(Image::filledCircle(16, Color::whiteColor()), highlighted);
}

void ZelPlayerControlLayer_Trial::setupChromeCastButton() {
    // No modal dialog of the button's own: bound, a tap shows the in-player cast dialog.
    chromeCastButton_ = ZelCastButton::create({});
    chromeCastButton_->setDialog({});
    fadingHandler_->addEvents(*chromeCastButton_);
    // The in-player dialog is created only when there is a binding to present it.
    if (controlBinding_)
        controlBinding_->bindChromeCastButton(chromeCastButton_,
                                              ZelChromeCastDefaultDialogView::create());
    externalEventStackView_->addArrangedSubview(chromeCastButton_);
}

void ZelPlayerControlLayer_Trial::setupOutputLabel() {
    auto& label = *outputChannelLabel_;
    label.setTextColor(Color::whiteColor());
    label.setFont(getRoboto("RobotoCondensed-Bold", 16));
    const auto castsTo = localized("EXTERNAL_PLAYBACK_CASTS_TO");
    // Only the two external channels get a text; none is set for playback on the device.
    label.setTextForMultiState(castsTo + " AirPlay", ZelMediaSessionOutputChannel::airPlay);
    label.setTextForMultiState(castsTo + " ChromeCast", ZelMediaSessionOutputChannel::chromeCast);
    // The delegate is set before the label is bound, so a channel that the binding sets at once
    // already reaches `multiStateDidChangeTo()`. That method uses the fading handler, which
    // `build()` has created by this time.
    label.setDelegate(std::static_pointer_cast<ZelPlayerControlLayer_Trial>(shared()));
    if (controlBinding_)
        controlBinding_->bindOutputChannelLabel(outputChannelLabel_);
    contentView_->addSubview(outputChannelLabel_);
}

void ZelPlayerControlLayer_Trial::setupConstraints() {
    // Left on, the autoresizing mask would be turned into constraints of its own that clash with
    // those below. A view newly placed by constraints belongs in this list.
    for (const auto& view : std::initializer_list<ViewPtr>{
             contentView_, dismissButton_, playPauseToggleButton_, seekBackButton_,
             seekForwardButton_, elapsedTimeLabel_, livestreamOffsetLabel_, progressSlider_,
             durationTimeLabel_, liveButton_, fullscreenButton_, muteButton_, volumeSlider_,
             outputChannelLabel_, externalEventStackView_, chromeCastButton_, mpVolume_,
             loadingView_})
        if (view)
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The content view fills the whole layer, so its background reaches the edges, while most
    // controls are tied to this guide and stay clear of notches and rounded corners.
    auto safe = safeAreaLayoutGuide();
    auto& content = *contentView_;
    auto& toggle = *playPauseToggleButton_;
    // Width and height are kept as members because `layoutSubviews()` rewrites their constants; 65
    // is just the starting value. The seek buttons take 0.75 of this width and follow along: 65
    // gives 48.75, 150 gives 112.5.
    centerButtonWidthConsraint_ = toggle.widthAnchor().constraintEqualToConstant(65);
    centerButtonHeightConsraint_ = toggle.heightAnchor().constraintEqualToConstant(65);
    // The bottom row hangs on the progress slider: labels, live button and fullscreen button take
    // their vertical centre from it, directly or through the elapsed label, so moving the slider
    // moves them all. Elapsed time and livestream offset share a leading edge, and the duration
    // label and live button both end at the fullscreen button, so each pair occupies the same
    // place. The slider has no fixed width and fills the space between the offset label and the
    // duration label. At the top, the mute button sits left of a volume slider half as wide as the
    // content.
    LayoutConstraint::activate({
        content.leadingAnchor().constraintEqualTo(leadingAnchor()),
        content.trailingAnchor().constraintEqualTo(trailingAnchor()),
        content.topAnchor().constraintEqualTo(topAnchor()),
        content.bottomAnchor().constraintEqualTo(bottomAnchor()),
        dismissButton_->topAnchor().constraintEqualTo(safe->topAnchor(), 16),
        dismissButton_->trailingAnchor().constraintEqualTo(safe->trailingAnchor(), -16),
        dismissButton_->widthAnchor().constraintEqualToConstant(38),
        dismissButton_->heightAnchor().constraintEqualToConstant(38),
        toggle.centerYAnchor().constraintEqualTo(safe->centerYAnchor()),
        toggle.centerXAnchor().constraintEqualTo(safe->centerXAnchor()),
        centerButtonWidthConsraint_,
        centerButtonHeightConsraint_,
        seekBackButton_->centerYAnchor().constraintEqualTo(toggle.centerYAnchor()),
        seekBackButton_->widthAnchor().constraintEqualTo(toggle.widthAnchor(), 0.75),
        seekBackButton_->heightAnchor().constraintEqualTo(toggle.widthAnchor(), 0.75),
        seekForwardButton_->centerYAnchor().constraintEqualTo(toggle.centerYAnchor()),
        seekForwardButton_->widthAnchor().constraintEqualTo(toggle.widthAnchor(), 0.75),
        seekForwardButton_->heightAnchor().constraintEqualTo(toggle.widthAnchor(), 0.75),
        elapsedTimeLabel_->leadingAnchor().constraintEqualTo(safe->leadingAnchor(), 10),
        elapsedTimeLabel_->centerYAnchor().constraintEqualTo(progressSlider_->centerYAnchor()),
        livestreamOffsetLabel_->centerYAnchor().constraintEqualTo(progressSlider_->centerYAnchor()),
        livestreamOffsetLabel_->leadingAnchor().constraintEqualTo(
            elapsedTimeLabel_->leadingAnchor()),
        progressSlider_->bottomAnchor().constraintEqualTo(safe->bottomAnchor(), -10),
        progressSlider_->leadingAnchor().constraintEqualTo(livestreamOffsetLabel_->trailingAnchor(),
                                                           8),
        progressSlider_->trailingAnchor().constraintEqualTo(durationTimeLabel_->leadingAnchor(),
                                                            -8),
        durationTimeLabel_->centerYAnchor().constraintEqualTo(progressSlider_->centerYAnchor()),
        durationTimeLabel_->trailingAnchor().constraintEqualTo(fullscreenButton_->leadingAnchor(),
                                                               -4),
        liveButton_->trailingAnchor().constraintEqualTo(fullscreenButton_->leadingAnchor()),
        liveButton_->centerYAnchor().constraintEqualTo(progressSlider_->centerYAnchor()),
        fullscreenButton_->trailingAnchor().constraintEqualTo(safe->trailingAnchor(), -2.5),
        fullscreenButton_->centerYAnchor().constraintEqualTo(elapsedTimeLabel_->centerYAnchor()),
        fullscreenButton_->widthAnchor().constraintEqualToConstant(38),
        fullscreenButton_->heightAnchor().constraintEqualToConstant(38),
        muteButton_->topAnchor().constraintEqualTo(safe->topAnchor(), 5),
        muteButton_->trailingAnchor().constraintEqualTo(volumeSlider_->leadingAnchor(), -8),
        muteButton_->heightAnchor().constraintEqualToConstant(38),
        muteButton_->widthAnchor().constraintEqualToConstant(38),
        volumeSlider_->centerYAnchor().constraintEqualTo(muteButton_->centerYAnchor()),
        volumeSlider_->centerXAnchor().constraintEqualTo(content.centerXAnchor()),
        volumeSlider_->heightAnchor().constraintEqualToConstant(20),
        volumeSlider_->widthAnchor().constraintEqualTo(content.widthAnchor(), 0.5),
        outputChannelLabel_->centerYAnchor().constraintEqualTo(muteButton_->centerYAnchor()),
        outputChannelLabel_->trailingAnchor().constraintEqualTo(fullscreenButton_->leadingAnchor(),
                                                                -8),
        externalEventStackView_->centerYAnchor().constraintEqualTo(toggle.centerYAnchor()),
        externalEventStackView_->trailingAnchor().constraintEqualTo(safe->trailingAnchor(), -5),
        externalEventStackView_->widthAnchor().constraintEqualToConstant(38),
        mpVolume_->widthAnchor().constraintEqualToConstant(38),
        mpVolume_->heightAnchor().constraintEqualToConstant(38),
        loadingView_->centerXAnchor().constraintEqualTo(safe->centerXAnchor()),
        loadingView_->centerYAnchor().constraintEqualTo(safe->centerYAnchor()),
    });
    // Multipliers on the content view's centre: a quarter and three quarters of its width.
    content.addConstraint(LayoutConstraint::create(seekBackButton_, LayoutAttribute::centerX,
                                                   LayoutRelation::equal, contentView_,
                                                   LayoutAttribute::centerX, 0.5, 0));
    // With a content width of 800 the centre is 400, so 0.5 puts the back button at 200 and 1.5
    // puts the forward button at 600.
    content.addConstraint(LayoutConstraint::create(seekForwardButton_, LayoutAttribute::centerX,
                                                   LayoutRelation::equal, contentView_,
                                                   LayoutAttribute::centerX, 1.5, 0));
    // Activated apart from the large list, because a missing cast button could not be dereferenced
    // there.
    if (chromeCastButton_)
        LayoutConstraint::activate({
            chromeCastButton_->widthAnchor().constraintEqualToConstant(38),
            chromeCastButton_->heightAnchor().constraintEqualToConstant(38),
        });
}

void ZelPlayerControlLayer_Trial::layoutSubviews() {
    // The negative left inset pulls the title back over the icon, so the number of seconds appears
    // inside the seek symbol and not beside it.
    for (const auto& button : {seekBackButton_, seekForwardButton_})
        button->titleEdgeInsets = {10, -40, 10, 0};
    // Evaluated on every layout pass, so a rotation that changes the size classes resizes the
    // centre button without an observer for it.
    const double side = centerButtonSize(currentDeviceTraitStatus());
    // The constants change before the base class lays out, so that this pass already uses them.
    // The null tests cover a layout that happens before `setupConstraints()` has run.
    if (centerButtonWidthConsraint_)
        centerButtonWidthConsraint_->setConstant(side);
    if (centerButtonHeightConsraint_)
        centerButtonHeightConsraint_->setConstant(side);
    View::layoutSubviews();
}

// ---------------------------------------------------------------------------------------------
// Host-settable properties

void ZelPlayerControlLayer_Trial::setMetaData(std::optional<ZelPlayerConfigMetaData> metaData) {
    metaData_ = std::move(metaData);
    // Missing metadata and metadata without a title both clear the label, so a title from the
    // previous video does not linger.
    titleLabel_->setText(metaData_ ? metaData_->title : std::nullopt);
}

void ZelPlayerControlLayer_Trial::setPlayerControlsScheme(
    std::shared_ptr<ZelPlayerControlsScheme> scheme) {
    playerControlsScheme_ = std::move(scheme);
    // A scheme with 10 seconds gives "10" on both seek buttons; without a scheme they show "0".
    // The direction is told by the icon alone, as the text has no sign.
    const auto text =
        std::to_string(playerControlsScheme_ ? playerControlsScheme_->seekButtonSeconds : 0);
    for (const auto& button : {seekBackButton_, seekForwardButton_}) {
        // Built anew for each button because `setAttributedTitle()` receives it by move.
        AttributedString title(text);
        // The range spans the whole text. The byte count equals the character count here, as
        // `std::to_string` yields plain ASCII.
        title.addFont(getRoboto("RobotoCondensed-Bold", 11), 0, text.size());
        button->setAttributedTitle(std::move(title), controlNormal);
    }
}

// ---------------------------------------------------------------------------------------------
// Fading

bool ZelPlayerControlLayer_Trial::isOnDevice() const {
    // The label's state is the only record of the channel that the layer consults, so nothing has
    // to be kept in step with it.
    return outputChannelLabel_->multiState() == ZelMediaSessionOutputChannel::avPlayer;
}

void ZelPlayerControlLayer_Trial::animateBackground(double alpha,
                                                    std::function<void()> completion) {
    // The closure owns the content view and does not capture `this`, so an animation still running
    // after the layer's release touches nothing freed.
    auto content = contentView_;
    View::animate(
        fadeDuration,
        [content, alpha] { content->setBackgroundColor(Color::black().withAlpha(alpha)); },
        [completion = std::move(completion)](bool) {
            // The finished flag is ignored, so the completion also runs after an interrupted
            // animation and has to check for itself whether it still applies. The test is needed
            // because calling an empty `std::function` throws.
            if (completion)
                completion();
        });
}

void ZelPlayerControlLayer_Trial::multiStateDidChangeTo(ZelMediaSessionOutputChannel state) {
    // On an external channel the controls are brought in and the countdown stops, so they stay
    // visible for as long as the picture plays elsewhere.
    if (state != ZelMediaSessionOutputChannel::avPlayer) {
        animateBackground(externalBackgroundAlpha);
        fadingHandler_->stop(PlayerFadingAction::fadeIn(), false);
        return;
    }
    std::weak_ptr<ZelPlayerControlLayer_Trial> weak =
        std::static_pointer_cast<ZelPlayerControlLayer_Trial>(shared());
    // The countdown begins only after the background has returned to its device look, so the
    // controls don't start timing out in the middle of the change.
    animateBackground(deviceBackgroundAlpha, [weak] {
        // A layer reset meanwhile arms nothing.
        auto self = weak.lock();
        // The channel is checked again because it may have changed during the animation: going
        // from AirPlay to the device and straight back would otherwise start a countdown while the
        // picture is external.
        if (self && self->disposeBag_ && self->isOnDevice())
            self->fadingHandler_->start(PlayerFadingAction::noFade());
    });
}

// ---------------------------------------------------------------------------------------------
// Reset

std::vector<ViewPtr> ZelPlayerControlLayer_Trial::boundControls() const {
    // Must match the bind calls in the build steps. A control that is bound but not listed here
    // would not be released by `reset()`; the title label, the stack and the system volume view
    // are absent because they are never bound.
    std::vector<ViewPtr> controls{
        dismissButton_,    playPauseToggleButton_, fullscreenButton_,      progressSlider_,
        elapsedTimeLabel_, durationTimeLabel_,     livestreamOffsetLabel_, liveButton_,
        seekBackButton_,   seekForwardButton_,     loadingView_,           muteButton_,
        volumeSlider_,     outputChannelLabel_};
    // Added separately so that the list never holds a null pointer.
    if (chromeCastButton_)
        controls.push_back(chromeCastButton_);
    return controls;
}

void ZelPlayerControlLayer_Trial::reset() {
    // Ends the layer's own subscriptions and, by leaving the pointer null, marks the layer as
    // reset for pending animations and for `didMoveToSuperview()`.
    disposeBag_.reset();
    // The handler is reset but its pointer stays set, because the destructor and
    // `multiStateDidChangeTo()` may still call it.
    fadingHandler_->reset();
    // The binding outlives its layers: left bound, the controls would keep their subscriptions
    // (and the cast button its dialog) until the player is released.
    if (controlBinding_)
        controlBinding_->unbind(boundControls());
    // Clears the button's own dialog too, whether or not there was a binding.
    if (chromeCastButton_)
        chromeCastButton_->setDialog({});
    // Let go only after `unbind()`, which needs it. On a repeated `reset()` the pointer is null
    // and the unbinding is skipped.
    controlBinding_.reset();
    relatedPlayer_.reset();
}

void ZelPlayerControlLayer_Trial::didMoveToSuperview() {
    View::didMoveToSuperview();
    // `placed_` separates a layer that was never added from one that has been removed; only the
    // latter is reset. If `reset()` already ran, the null bag prevents a second one. Adding the
    // layer again does not bring its bindings back, so a removed layer has to be replaced by a new
    // one.
    if (superview())
        placed_ = true;
    else if (placed_ && disposeBag_)
        reset(); // taken out of the player's stack
}

} // namespace zel
