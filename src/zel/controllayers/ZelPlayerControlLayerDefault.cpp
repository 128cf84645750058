/*
 * Lays the default controls over a player and connects them to playback. `create` builds the view
 * tree once and hands the controls to the binding; a configuration and a player are attached
 * afterwards, and the session then reports back to the layer as its observer. The fading handler
 * governs the controls' visibility: opening an overlay stops it and closing one starts it again.
 * Player, session and layer manager are looked up at the moment of use, and an action ends early
 * when one is absent. `reset` undoes the wiring and must run before the layer can be freed.
 */
#include "ZelPlayerControlLayerDefault.hpp"

#include "ZelPlayerControlLayerOverlayExternalPlaybackChannels.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/ZelLogger.hpp"
#include "zel/config/ZelCustomMessageProvider.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/controls/PlayerSeekViewHandler.hpp"
#include "zel/controls/PlayerVolumeView.hpp"
#include "zel/controls/ZelControlLayerPlayerAccess.hpp"
#include "zel/controls/ZelGradientView.hpp"
#include "zel/controls/ZelImageTextControl.hpp"
#include "zel/controls/ZelLoadingViewDefault.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelPlayerControlOverlayDefaultSettingsOverlay.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelLayerType.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/modes/ZelPlayerMode.hpp"
#include "zel/modes/ZelPlayerModePresentation.hpp"
#include "zel/platform/DateFormat.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Image.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"

#include <cmath>

namespace zel {

using namespace platform::ui;

namespace {

// Only the strength varies between callers: 0.5 for the play toggle, 0.7 for the seek controls.
void setShadow(View& view, double opacity) {
    view.layer().shadowColor = Color::black();
    view.layer().shadowOpacity = opacity;
    view.layer().shadowOffset = {4, 4};
    view.layer().shadowRadius = 4;
}

// The event's date as the viewers of these streams read it, on their device's clock.
std::string eventDateText(std::chrono::system_clock::time_point date) {
    // The pattern has no year, and the month is written out in German: 5 March, 18:30 local time,
    // reads "05. März 18:30".
    return platform::formatDate(date, "dd. MMMM HH:mm", {.locale = "de_DE", .localTime = true});
}

} // namespace

// Creates the parts but connects none of them, because the wiring in `build` needs a shared
// pointer to the finished layer. The binding may be null; the controls are then built without
// being bound.
ZelPlayerControlLayerDefault::ZelPlayerControlLayerDefault(
    std::shared_ptr<ZelPlayerControlBinding> binding)
    : View(Rect{}), sizeClass_(ZelSizeClass::create()), controlBinding_(std::move(binding)),
      contentView_(View::create()), leadingControlsStackView_(StackView::create()),
      trailingControlsStackView_(StackView::create()), volumeView_(PlayerVolumeView::create()),
      playPauseToggleButton_(ZelMultistateButton::create()),
      fullscreenButton_(ZelMultistateButton::create()), progressSlider_(ZelSlider::create()),
      elapsedTimeLabel_(Label::create()), durationTimeLabel_(Label::create()),
      livestreamOffsetLabel_(Label::create()), liveButton_(ZelMultistateButton::create()),
      loadingView_(ZelLoadingViewDefault::create()),
      seekBackControl_(ZelImageTextControl::create()),
      seekForwardControl_(ZelImageTextControl::create()), seekBackView_(View::create()),
      seekForwardView_(View::create()), titleLabel_(Label::create()),
      competitionLabel_(Label::create()), dateLabel_(Label::create()),
      externalChannelsButton_(Button::create()), settingsButton_(Button::create()),
      promotionButton_(Button::create()),
      topGradientView_(ZelGradientView::create(ZelGradientDirection::top, Color::black())),
      bottomGradientView_(ZelGradientView::create(ZelGradientDirection::bottom, Color::black())) {}

std::shared_ptr<ZelPlayerControlLayerDefault>
ZelPlayerControlLayerDefault::create(std::shared_ptr<ZelPlayerControlBinding> binding) {
    auto layer = View::make<ZelPlayerControlLayerDefault>(std::move(binding));
    layer->build();
    return layer;
}

// The log line shows that the layer was really released. Without an earlier `reset()` the fading
// handler's strong delegate keeps the layer alive and this never runs.
ZelPlayerControlLayerDefault::~ZelPlayerControlLayerDefault() {
    ZelLogger::sharedInstance().log(ZelLogType::debug, ZelOSLog::ZelDefaultLog(),
                                    "deinit player overlay");
}

void ZelPlayerControlLayerDefault::build() {
    auto self = std::static_pointer_cast<ZelPlayerControlLayerDefault>(shared());
    // Both handlers come first, since the setup methods below register their controls and gestures
    // with them.
    seekHandler_ = PlayerSeekViewHandler::create(self, seekBackControl_, seekForwardControl_,
                                                 playPauseToggleButton_);
    fadingHandler_ = PlayerFadingHandler::create(self, contentView_);
    // The handler holds its delegate strongly; `reset()` breaks the cycle.
    fadingHandler_->setDelegate(self);
    // The seek zones join the layer before the content view does, so they lie beneath it and the
    // visible controls stay on top.
    setupSeekZones();

    // The gradients are the content view's first children, which keeps them behind the controls
    // added later.
    contentView_->addSubview(topGradientView_);
    contentView_->addSubview(bottomGradientView_);
    addSubview(contentView_);
    contentView_->setBackgroundColor(Color::black().withAlpha(0.5));
    setupStackViews();

    setupPlayPauseToggle();
    setupTimeLabel(livestreamOffsetLabel_);
    if (controlBinding_)
        controlBinding_->bindLivestreamOffsetLabel(livestreamOffsetLabel_);
    // The order of these calls is the order on screen. The offset label goes in first here, but
    // `setupElapsedTimeConstraints` later moves the elapsed time in front of it.
    leadingControlsStackView_->addArrangedSubview(livestreamOffsetLabel_);
    setupTimeLabel(elapsedTimeLabel_);
    if (controlBinding_)
        controlBinding_->bindElapsedTimeLabel(elapsedTimeLabel_);
    leadingControlsStackView_->addArrangedSubview(elapsedTimeLabel_);
    setupProgressSlider();
    setupTimeLabel(durationTimeLabel_);
    if (controlBinding_)
        controlBinding_->bindDurationTimeLabel(durationTimeLabel_);
    trailingControlsStackView_->addArrangedSubview(durationTimeLabel_);
    // From here to the fullscreen button the calls fill the trailing row after the duration label:
    // live, promotion, settings, channels, fullscreen. Reordering the calls reorders the row.
    setupLiveButton();
    setupPromotionButton();
    setupSettingsButton();
    setupExternalChannelsButton();
    setupFullscreenButton();
    setupSeekControl(seekBackControl_, "rewind", false);
    setupSeekControl(seekForwardControl_, "fastforward", true);
    setupLoadingView();
    addSubview(volumeView_);
    // The layer owns the volume view, which keeps this callback, so the capture is weak to avoid a
    // cycle. Once the layer is gone the answer is false.
    std::weak_ptr<ZelPlayerControlLayerDefault> weak = self;
    volumeView_->shouldReactivateAudioSession = [weak] {
        auto layer = weak.lock();
        return layer && layer->fadingHandlerIsVideoPlaying();
    };
    setupInfoLabels();

    // The buttons carry their own insets, so the row needs no general spacing. The live button and
    // the duration label are followed by a gap of 4 instead. This comes after the setup calls
    // because both views must already be in the row.
    trailingControlsStackView_->setSpacing(0);
    trailingControlsStackView_->setCustomSpacing(4, liveButton_.get());
    trailingControlsStackView_->setCustomSpacing(4, durationTimeLabel_.get());
    setupConstraints();
}

void ZelPlayerControlLayerDefault::setupSeekZones() {
    for (bool forward : {false, true}) {
        const auto& zone = forward ? seekForwardView_ : seekBackView_;
        // The visible seek controls get their recognizers from the same handler in
        // `setupSeekControl`, with other numbers. Only those of the zones are also registered as
        // tap recognizers for their direction.
        auto recognizers = seekHandler_->addGestureRecognizers(*zone, 2, 6, forward);
        if (forward)
            seekHandler_->addSeekForwardTapRecognizers(recognizers);
        else
            seekHandler_->addSeekBackTapRecognizers(recognizers);
        // The fading handler's own recognizer waits until each seek recognizer has failed.
        // Otherwise a tap meant to seek would also count as a tap on the content.
        for (const auto& recognizer : recognizers)
            fadingHandler_->contentViewGestureRecognizer->requireToFail(recognizer);
        addSubview(zone);
    }
}

void ZelPlayerControlLayerDefault::setupStackViews() {
    for (const auto& stack : {leadingControlsStackView_, trailingControlsStackView_}) {
        stack->setAxis(LayoutAxis::horizontal);
        stack->setDistribution(StackDistribution::fill);
        stack->setAlignment(StackAlignment::center);
        // Both rows belong to the content view, the view given to the fading handler. The volume
        // view and the seek zones are children of the layer itself.
        contentView_->addSubview(stack);
    }
}

void ZelPlayerControlLayerDefault::setupPlayPauseToggle() {
    auto& toggle = *playPauseToggleButton_;
    // The toggle, the slider, the live button and the fullscreen button report their events to the
    // fading handler. The promotion, settings and channel buttons are not registered with it;
    // their taps arrive through subscriptions in `disposeBag_`.
    fadingHandler_->addEvents(toggle);
    toggle.setImageForMultiState(Image::namedTemplate("pause"), ZelMultistateButtonState::playing);
    toggle.setImageForMultiState(Image::namedTemplate("play"), ZelMultistateButtonState::paused);
    // An ended video shows the same play icon as a paused one. Each state needs its own entry,
    // even where the picture is shared.
    toggle.setImageForMultiState(Image::namedTemplate("play"),
                                 ZelMultistateButtonState::videoEnded);
    setShadow(toggle, 0.5);
    if (controlBinding_)
        controlBinding_->bindPlayPauseToggle(playPauseToggleButton_);
    contentView_->addSubview(playPauseToggleButton_);
}

// Sets looks only and gives the label no text. `build` calls it for the offset, elapsed and
// duration labels, just before each is bound.
void ZelPlayerControlLayerDefault::setupTimeLabel(const std::shared_ptr<Label>& label) {
    label->setTextColor(Color::whiteColor());
    label->setFont(getRoboto("RobotoCondensed-Regular", 14));
    label->setTextAlignment(TextAlignment::center);
}

void ZelPlayerControlLayerDefault::setupProgressSlider() {
    fadingHandler_->addEvents(*progressSlider_);
    progressSlider_->thumbSizeNormal = 9;
    progressSlider_->thumbSizeHighlighted = 12;
    progressSlider_->trackRectHeight = 2;
    // Bound after the sizes are set, so the binding receives a fully configured slider. The other
    // controls follow the same order.
    if (controlBinding_)
        controlBinding_->bindProgressSlider(progressSlider_);
    contentView_->addSubview(progressSlider_);
}

void ZelPlayerControlLayerDefault::setupLiveButton() {
    auto& button = *liveButton_;
    fadingHandler_->addEvents(button);
    button.setTintColor(Color::whiteColor());
    button.setImage(Image::namedTemplate("live-indicator"));
    button.setTitle("LIVE");
    button.titleLabel()->setFont(getRoboto("RobotoCondensed-Regular", 16));
    // Equal and opposite side insets move the title 5 to the left, closer to the icon, without
    // changing the space it takes. The image insets below trim 5 from the top and bottom of the
    // icon instead.
    button.titleEdgeInsets = {0, -5, 0, 5};
    button.imageEdgeInsets = {5, 0, 5, 0};
    button.imageView()->setContentMode(ContentMode::scaleAspectFit);
    if (controlBinding_)
        controlBinding_->bindLiveButton(liveButton_);
    trailingControlsStackView_->addArrangedSubview(liveButton_);
}

void ZelPlayerControlLayerDefault::setupPromotionButton() {
    trailingControlsStackView_->addArrangedSubview(promotionButton_);
    // A first title only: `updatePromotionButton` replaces it when the configuration has a message
    // provider, and also decides whether the button is visible.
    promotionButton_->setTitle("PROMO");
    promotionButton_->contentEdgeInsets = {0, 6, 0, 6};
    promotionButton_->titleLabel()->setFont(getRoboto("RobotoCondensed-BoldItalic", 12));
    std::weak_ptr<ZelPlayerControlLayerDefault> weak =
        std::static_pointer_cast<ZelPlayerControlLayerDefault>(shared());
    // The bag holds the subscription, and `reset` ends it by dropping the bag. The weak capture
    // keeps the button's handler from holding the layer that owns the button.
    disposeBag_->insert(promotionButton_->controlEvents(touchUpInside).subscribe([weak](unsigned) {
        if (auto self = weak.lock())
            self->promotionTapped();
    }));
}

// The button's visibility is settled later. `setRelatedPlayer` hides it when the stream has no
// audio track list, and `availableAudioTracks` shows it once tracks are reported.
void ZelPlayerControlLayerDefault::setupSettingsButton() {
    settingsButton_->setImage(Image::namedTemplate("settings"));
    settingsButton_->contentEdgeInsets = {8, 8, 8, 8};
    settingsButton_->setTintColor(Color::whiteColor());
    settingsButton_->imageView()->setContentMode(ContentMode::scaleAspectFit);
    std::weak_ptr<ZelPlayerControlLayerDefault> weak =
        std::static_pointer_cast<ZelPlayerControlLayerDefault>(shared());
    disposeBag_->insert(settingsButton_->controlEvents(touchUpInside).subscribe([weak](unsigned) {
        if (auto self = weak.lock())
            self->openSettingsOverlay();
    }));
    trailingControlsStackView_->addArrangedSubview(settingsButton_);
}

// Nothing about access is decided here. The button is offered to everyone, and
// `openChannelChooser` asks for the casting feature when it is tapped.
void ZelPlayerControlLayerDefault::setupExternalChannelsButton() {
    externalChannelsButton_->contentEdgeInsets = {6, 6, 6, 6};
    externalChannelsButton_->setImage(Image::namedTemplate("icon_cast_tv"));
    externalChannelsButton_->setTintColor(Color::whiteColor());
    std::weak_ptr<ZelPlayerControlLayerDefault> weak =
        std::static_pointer_cast<ZelPlayerControlLayerDefault>(shared());
    disposeBag_->insert(
        externalChannelsButton_->controlEvents(touchUpInside).subscribe([weak](unsigned) {
            if (auto self = weak.lock())
                self->openChannelChooser();
        }));
    trailingControlsStackView_->addArrangedSubview(externalChannelsButton_);
}

void ZelPlayerControlLayerDefault::setupFullscreenButton() {
    auto& button = *fullscreenButton_;
    fadingHandler_->addEvents(button);
    button.imageView()->setContentMode(ContentMode::scaleAspectFit);
    // The constraints fix this button at 36 by 36, so the insets leave the icon 20 wide and 16
    // high. The settings icon gets 20 by 20 with insets of 8, the channel icon 24 by 24 with
    // insets of 6. Larger insets shrink the icon, not the touch area.
    button.contentEdgeInsets = {10, 8, 10, 8};
    button.setImageForMultiState(Image::namedTemplate("fullscreen"),
                                 ZelMultistateButtonState::inline_);
    button.setImageForMultiState(Image::namedTemplate("fullscreen-back"),
                                 ZelMultistateButtonState::fullscreen);
    if (controlBinding_)
        controlBinding_->bindFullscreenToggleButton(fullscreenButton_);
    trailingControlsStackView_->addArrangedSubview(fullscreenButton_);
}

void ZelPlayerControlLayerDefault::setupSeekControl(
    const std::shared_ptr<ZelImageTextControl>& control, const char* image, bool forward) {
    control->setTintColor(Color::whiteColor());
    control->imageView()->setImage(Image::namedTemplate(image));
    control->label()->setTextColor(Color::whiteColor());
    // A starting size: `updateSeekButtonInsets` sets 11 or 12 once the player's mode is known. The
    // text, the step in seconds, comes from `updateSeekButtonLabels`.
    control->label()->setFont(getRoboto("RobotoCondensed-Bold", 12));
    setShadow(*control, 0.7);
    seekHandler_->addGestureRecognizers(*control, 1, 5, forward);
    contentView_->addSubview(control);
}

// The loading view shares the centre of the safe area with the play toggle, which is why
// `isPlayerLoadingChanged` hides the toggle while the stream loads.
void ZelPlayerControlLayerDefault::setupLoadingView() {
    loadingView_->indicatorView()->color = Color::whiteColor();
    if (controlBinding_)
        controlBinding_->bindLoadingView(loadingView_);
    contentView_->addSubview(loadingView_);
}

void ZelPlayerControlLayerDefault::setupInfoLabels() {
    titleLabel_->setTextColor(Color::whiteColor());
    titleLabel_->setFont(getRoboto("RobotoCondensed-Bold", 38));
    titleLabel_->setNumberOfLines(2);
    titleLabel_->setLineBreakMode(LineBreakMode::byTruncatingTail);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    // Long titles shrink before they are cut: the font may fall from 38 to 28.5, and only then
    // does the tail get truncated.
    titleLabel_->setMinimumScaleFactor(0.75);
    competitionLabel_->setTextColor(Color::whiteColor());
    competitionLabel_->setFont(getRoboto("RobotoCondensed-Bold", 16));
    dateLabel_->setTextColor(Color::whiteColor());
    dateLabel_->setFont(getRoboto("RobotoCondensed-Regular", 16));
    // Built and bound, but given no place over the picture: they stay out of sight.
    for (const auto& label : {titleLabel_, competitionLabel_, dateLabel_}) {
        label->setHidden(true);
        contentView_->addSubview(label);
    }
    // The labels are already in the view tree at this point, so without a binding they exist but
    // are never filled.
    if (!controlBinding_)
        return;
    controlBinding_->bindTitleLabel(titleLabel_);
    controlBinding_->bindSubtitleLabel(competitionLabel_);
    // The callback captures nothing, so the binding can keep it without keeping the layer alive.
    // It receives a plain view, hence the checked cast. Metadata without a date leaves the label's
    // text as it was.
    controlBinding_->bindMetaDataView(
        dateLabel_, [](const std::shared_ptr<View>& view, const ZelPlayerConfigMetaData& metaData) {
            auto label = std::dynamic_pointer_cast<Label>(view);
            if (label && metaData.date)
                label->setText(eventDateText(*metaData.date));
        });
}

void ZelPlayerControlLayerDefault::setupConstraints() {
    // Controls are placed against the safe area so that notches and system bars do not cover them,
    // while the content view and the gradients run to the layer's edges.
    auto guide = safeAreaLayoutGuide();
    // With this translation left on, the views would also get constraints derived from their
    // frames, and those would clash with the ones below.
    for (const auto& view : std::initializer_list<ViewPtr>{
             contentView_, topGradientView_, bottomGradientView_, leadingControlsStackView_,
             trailingControlsStackView_, progressSlider_, playPauseToggleButton_, fullscreenButton_,
             externalChannelsButton_, settingsButton_, seekBackControl_, seekForwardControl_,
             volumeView_, loadingView_, seekBackView_, seekForwardView_})
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto& content = *contentView_;
    // These hold in both modes. The slider is pinned between the two rows and takes whatever width
    // they leave. The seek controls sit at 0.55 and 1.45 times the content's centre: at a width of
    // 400 the centre is 200, so they land at 110 and 290, each 90 from the middle. Being 60 wide,
    // the back control ends at 140, and its seek zone runs from the safe area's left edge to that
    // point. The forward zone mirrors it from 260 to the right edge.
    LayoutConstraint::activate({
        contentView_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        contentView_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        contentView_->topAnchor().constraintEqualTo(topAnchor()),
        contentView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        topGradientView_->leadingAnchor().constraintEqualTo(content.leadingAnchor()),
        topGradientView_->trailingAnchor().constraintEqualTo(content.trailingAnchor()),
        topGradientView_->topAnchor().constraintEqualTo(content.topAnchor()),
        topGradientView_->heightAnchor().constraintEqualTo(content.heightAnchor(), 0.25),
        bottomGradientView_->leadingAnchor().constraintEqualTo(content.leadingAnchor()),
        bottomGradientView_->trailingAnchor().constraintEqualTo(content.trailingAnchor()),
        bottomGradientView_->bottomAnchor().constraintEqualTo(content.bottomAnchor()),
        bottomGradientView_->heightAnchor().constraintEqualTo(content.heightAnchor(), 0.25),
        leadingControlsStackView_->leadingAnchor().constraintEqualTo(guide->leadingAnchor(), 12),
        leadingControlsStackView_->centerYAnchor().constraintEqualTo(
            trailingControlsStackView_->centerYAnchor()),
        progressSlider_->leadingAnchor().constraintEqualTo(
            leadingControlsStackView_->trailingAnchor(), 4),
        progressSlider_->centerYAnchor().constraintEqualTo(
            trailingControlsStackView_->centerYAnchor()),
        progressSlider_->trailingAnchor().constraintEqualTo(
            trailingControlsStackView_->leadingAnchor(), -4),
        trailingControlsStackView_->trailingAnchor().constraintEqualTo(guide->trailingAnchor(),
                                                                       -12),
        playPauseToggleButton_->centerXAnchor().constraintEqualTo(guide->centerXAnchor()),
        playPauseToggleButton_->centerYAnchor().constraintEqualTo(guide->centerYAnchor()),
        fullscreenButton_->widthAnchor().constraintEqualToConstant(36),
        fullscreenButton_->heightAnchor().constraintEqualToConstant(36),
        externalChannelsButton_->widthAnchor().constraintEqualToConstant(36),
        externalChannelsButton_->heightAnchor().constraintEqualToConstant(36),
        settingsButton_->widthAnchor().constraintEqualToConstant(36),
        settingsButton_->heightAnchor().constraintEqualToConstant(36),
        seekBackControl_->centerYAnchor().constraintEqualTo(
            playPauseToggleButton_->centerYAnchor()),
        LayoutConstraint::create(seekBackControl_, LayoutAttribute::centerX, LayoutRelation::equal,
                                 contentView_, LayoutAttribute::centerX, 0.55, 0),
        seekBackControl_->widthAnchor().constraintEqualToConstant(60),
        seekBackControl_->heightAnchor().constraintEqualToConstant(60),
        seekForwardControl_->centerYAnchor().constraintEqualTo(
            playPauseToggleButton_->centerYAnchor()),
        LayoutConstraint::create(seekForwardControl_, LayoutAttribute::centerX,
                                 LayoutRelation::equal, contentView_, LayoutAttribute::centerX,
                                 1.45, 0),
        seekForwardControl_->widthAnchor().constraintEqualToConstant(60),
        seekForwardControl_->heightAnchor().constraintEqualToConstant(60),
        volumeView_->topAnchor().constraintEqualTo(guide->topAnchor(), 10),
        volumeView_->centerXAnchor().constraintEqualTo(content.centerXAnchor()),
        volumeView_->widthAnchor().constraintEqualTo(widthAnchor(), 0.66),
        loadingView_->centerXAnchor().constraintEqualTo(guide->centerXAnchor()),
        loadingView_->centerYAnchor().constraintEqualTo(guide->centerYAnchor()),
        seekBackView_->topAnchor().constraintEqualTo(guide->topAnchor()),
        seekBackView_->leadingAnchor().constraintEqualTo(guide->leadingAnchor()),
        seekBackView_->bottomAnchor().constraintEqualTo(guide->bottomAnchor()),
        seekBackView_->trailingAnchor().constraintEqualTo(seekBackControl_->trailingAnchor()),
        seekForwardView_->topAnchor().constraintEqualTo(guide->topAnchor()),
        seekForwardView_->bottomAnchor().constraintEqualTo(guide->bottomAnchor()),
        seekForwardView_->trailingAnchor().constraintEqualTo(guide->trailingAnchor()),
        seekForwardView_->leadingAnchor().constraintEqualTo(seekForwardControl_->leadingAnchor()),
    });
    // This set and the next constrain the same three dimensions with different constants, so only
    // one may be active at a time. Both keep the toggle at two to three: about 34.7 by 52 here,
    // about 50.7 by 76 in the larger set.
    constraintsPhonePortrait_ = {
        trailingControlsStackView_->bottomAnchor().constraintEqualTo(guide->bottomAnchor(), -8),
        playPauseToggleButton_->widthAnchor().constraintEqualToConstant(104.0 / 3),
        playPauseToggleButton_->heightAnchor().constraintEqualToConstant(52),
    };
    constraintsPadAndPhoneLandscape_ = {
        trailingControlsStackView_->bottomAnchor().constraintEqualTo(guide->bottomAnchor(), -20),
        playPauseToggleButton_->widthAnchor().constraintEqualToConstant(152.0 / 3),
        playPauseToggleButton_->heightAnchor().constraintEqualToConstant(76),
    };
    // The inline set is the starting point, so the layout is complete before any player mode is
    // known. `updateConstraints` switches sets later.
    LayoutConstraint::activate(constraintsPhonePortrait_);
}

// ---------------------------------------------------------------------------------------------
// Layout

void ZelPlayerControlLayerDefault::setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) {
    // Null is accepted and treated like a size that is not a thumbnail. The effect appears with
    // the next layout pass, where `updateUIElements` reads the field.
    sizeClass_ = std::move(sizeClass);
    setNeedsLayout();
}

void ZelPlayerControlLayerDefault::layoutSubviews() {
    auto player = relatedPlayer();
    auto mode = player ? player->mode() : nullptr;
    // The constraint set is switched before the base class lays out, so this same pass already
    // uses it. With no player or mode the set chosen last stays active. Since this runs on each
    // pass, the calls must tolerate being repeated with an unchanged state.
    if (mode)
        updateConstraints(mode->state());
    updateUIElements(sizeClass_.get());
    View::layoutSubviews();
}

void ZelPlayerControlLayerDefault::updateConstraints(ZelPlayerModeState state) {
    if (state == ZelPlayerModeState::inline_) {
        // The old set goes before the new one comes. Active together, a bottom offset of -8 and
        // one of -20 could not both be met. Every state other than inline takes the larger set,
        // whatever the device.
        LayoutConstraint::deactivate(constraintsPadAndPhoneLandscape_);
        LayoutConstraint::activate(constraintsPhonePortrait_);
    } else {
        LayoutConstraint::deactivate(constraintsPhonePortrait_);
        LayoutConstraint::activate(constraintsPadAndPhoneLandscape_);
    }
    // Gradients animate their resizing only once they have been laid out, so the first sizing is
    // not animated. The bottom gradient's state stands for both.
    const bool laidOut = bottomGradientView_->state() == ZelGradientViewState::laidOut;
    topGradientView_->isAnimationEnabled = laidOut;
    bottomGradientView_->isAnimationEnabled = laidOut;
    if (auto chooser = playerChannelSelectionView_)
        chooser->playerModeDidChange(state);
    // The animation block holds its own shared pointer, so the overlay survives until the block
    // has run even if it is closed meanwhile.
    if (auto overlay = playerSettingsOverlay_)
        View::animate(layoutAnimationDuration, [overlay] { overlay->layoutIfNeeded(); });
    updateSeekButtonInsets(state);
}

void ZelPlayerControlLayerDefault::updateSeekButtonInsets(ZelPlayerModeState state) {
    const bool isInline = state == ZelPlayerModeState::inline_;
    // A seek control is 60 by 60, so an inset of 15 leaves 30 by 30 for its content when inline,
    // and 9 leaves 42 by 42 otherwise.
    const double inset = isInline ? 15 : 9;
    seekBackControl_->label()->setFont(getRoboto("RobotoCondensed-Bold", isInline ? 11 : 12));
    seekForwardControl_->label()->setFont(seekBackControl_->label()->font());
    for (const auto& control : {seekBackControl_, seekForwardControl_})
        control->setContentEdgeInsets({inset, inset, inset, inset});
}

void ZelPlayerControlLayerDefault::updateUIElements(const ZelSizeClass* sizeClass) {
    // A thumbnail loses both control rows and the slider, while the play toggle and the seek
    // controls are left alone. A null size class counts as no thumbnail, which brings the rows
    // back.
    const bool thumb = sizeClass && sizeClass->smartType() == ZelSizeClass::SmartType::thumb;
    leadingControlsStackView_->setHidden(thumb);
    trailingControlsStackView_->setHidden(thumb);
    progressSlider_->setHidden(thumb);
}

double ZelPlayerControlLayerDefault::gradientResizeDuration() const {
    // The device is checked first, so a tablet gets 0.4 in any mode. Elsewhere the class of the
    // mode object decides. Without a player or mode the cast yields null and the result is 0.5.
    if (Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad)
        return 0.4;
    auto player = relatedPlayer();
    auto mode = player ? player->mode() : nullptr;
    if (std::dynamic_pointer_cast<ZelPlayerModePresentation>(mode))
        return 0.3;
    return 0.5;
}

void ZelPlayerControlLayerDefault::setupElapsedTimeConstraints(float duration) {
    // An infinite or undefined duration says nothing about the width needed, so the label keeps
    // its place and any width it already has.
    if (!std::isfinite(duration))
        return;
    elapsedTimeLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    leadingControlsStackView_->removeArrangedSubview(elapsedTimeLabel_.get());
    // The earlier width must be switched off first, because 40 and 60 cannot both hold.
    if (elapsedTimeWidth_)
        elapsedTimeWidth_->setActive(false);
    // From one hour on the text needs room for an hours part: 3600 seconds give a width of 60,
    // 3599 give 40. An unknown duration passed as 0 also gives 40.
    elapsedTimeWidth_ =
        elapsedTimeLabel_->widthAnchor().constraintEqualToConstant(duration >= 3600 ? 60 : 40);
    elapsedTimeWidth_->setActive(true);
    // Index 0 puts the elapsed time at the front of the row, ahead of the livestream offset,
    // whatever its position was before.
    leadingControlsStackView_->insertArrangedSubview(elapsedTimeLabel_, 0);
}

// ---------------------------------------------------------------------------------------------
// Attaching

void ZelPlayerControlLayerDefault::setPlayerConfig(std::shared_ptr<ZelPlayerConfig> config) {
    playerConfig_ = std::move(config);
    // Null is stored too, but the seek and promotion controls then keep the look of the last
    // configuration.
    if (!playerConfig_)
        return;
    updateSeekButtonLabels(playerConfig_->playerControlsScheme());
    updatePromotionButton(*playerConfig_);
}

void ZelPlayerControlLayerDefault::updateSeekButtonLabels(
    const std::shared_ptr<ZelPlayerControlsScheme>& scheme) {
    // Each direction needs its own permission from the scheme. With no scheme at all, both
    // controls are hidden.
    seekForwardControl_->setHidden(!(scheme && scheme->seekForwardButtonEnabled));
    seekBackControl_->setHidden(!(scheme && scheme->seekBehindButtonEnabled));
    // The labels and the gestures follow the scheme's step rather than a fixed 20 s.
    const auto seconds = scheme ? scheme->seekButtonSeconds : 20;
    const auto text = std::to_string(seconds);
    seekForwardControl_->label()->setText(text);
    seekBackControl_->label()->setText(text);
    seekHandler_->standardSeekTime = static_cast<double>(seconds);
    // A hidden view receives no touches, so hiding the zone together with its control also
    // switches off seeking by tapping that side. This has to follow the lines that decide the
    // controls' visibility.
    seekForwardView_->setHidden(seekForwardControl_->isHidden());
    seekBackView_->setHidden(seekBackControl_->isHidden());
}

void ZelPlayerControlLayerDefault::updatePromotionButton(const ZelPlayerConfig& config) {
    const auto features = config.features();
    // One premium feature without access is enough to show the button. A denied feature that is
    // not premium does not count, and an empty list hides the button.
    const bool missing =
        std::any_of(features.featureAccessMap.begin(), features.featureAccessMap.end(),
                    [](const auto& entry) { return entry.isPremium && !entry.accessGranted; });
    promotionButton_->setHidden(!missing);
    // With no provider the button keeps the title it has.
    if (auto provider = config.customMessageProvider())
        promotionButton_->setTitle(
            provider->injectCustomMessage("PLAYER_MESSAGE_FEATURE_PROMOTION"));
}

void ZelPlayerControlLayerDefault::setRelatedPlayer(
    std::shared_ptr<ZelControlLayerPlayerAccess> player) {
    // Stored before anything else, since `gradientResizeDuration` below reads the player back
    // through `relatedPlayer()`. Null clears the link and stops there.
    relatedPlayer_ = player;
    if (!player)
        return;
    auto self = std::static_pointer_cast<ZelPlayerControlLayerDefault>(shared());
    auto session = player->mediaSession();
    // From here on the session calls the layer's observer methods, until `reset` removes it again.
    if (session)
        session->add(std::static_pointer_cast<ZelMediaSessionObserver>(self));
    if (seekHandler_)
        seekHandler_->setPlayer(player);
    topGradientView_->resizeAnimationDuration = gradientResizeDuration();
    bottomGradientView_->resizeAnimationDuration = gradientResizeDuration();
    auto data = session ? session->streamData() : nullptr;
    // With no stream data yet, 0 stands in and the label gets the narrow width.
    setupElapsedTimeConstraints(data ? data->duration() : 0);
    // This tests whether a track list exists, not whether it has entries: an empty list still
    // leaves the button visible.
    settingsButton_->setHidden(!data || !data->audioTracks());
}

std::shared_ptr<ZelMediaSession> ZelPlayerControlLayerDefault::relatedSession() const {
    auto player = relatedPlayer();
    return player ? player->mediaSession() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Fading and session reactions

bool ZelPlayerControlLayerDefault::fadingHandlerIsVideoPlaying() {
    auto session = relatedSession();
    auto data = session ? session->streamData() : nullptr;
    // A missing player, session or stream counts as not playing. The volume view's callback relies
    // on this same answer.
    return data && data->isVideoPlaying();
}

void ZelPlayerControlLayerDefault::showContentViewConstantly() {
    if (!fadingHandler_)
        return;
    // Stopping the handler keeps the controls from fading out by themselves. With an overlay open
    // they are not faded in, because they would appear behind it.
    fadingHandler_->stop(
        isOverlayOpen() ? PlayerFadingAction::noFade() : PlayerFadingAction::fadeIn(), false);
}

void ZelPlayerControlLayerDefault::willPlay(ZelMediaSession&) {
    // An open overlay leaves the handler stopped even if playback starts beneath it. `close`
    // starts it again when the overlay goes.
    if (!isOverlayOpen() && fadingHandler_)
        fadingHandler_->start(PlayerFadingAction::noFade());
}

void ZelPlayerControlLayerDefault::willPause(ZelMediaSession&) {
    if (!isOverlayOpen())
        showContentViewConstantly();
}

void ZelPlayerControlLayerDefault::videoReachedEnd(ZelMediaSession&) {
    // No overlay check is needed here, because `showContentViewConstantly` makes its own and then
    // leaves the controls unfaded.
    showContentViewConstantly();
}

void ZelPlayerControlLayerDefault::isPlayerLoadingChanged(ZelMediaSession& session) {
    auto data = session.streamData();
    // The toggle makes way for the loading view at the same spot. Without stream data it stays
    // visible.
    playPauseToggleButton_->setHidden(data && data->isLoading());
}

void ZelPlayerControlLayerDefault::availableAudioTracks(ZelMediaSession&,
                                                        const std::vector<ZelMediaAudioTrack>&) {
    // Tracks can be reported after the player was attached, when `setRelatedPlayer` had hidden the
    // button for lack of a list.
    settingsButton_->setHidden(false);
    if (!playerSettingsOverlay_)
        return;
    auto session = relatedSession();
    auto data = session ? session->streamData() : nullptr;
    // The overlay is given the session's own list, not the one passed in, so it reads from the
    // same source as when it was opened.
    playerSettingsOverlay_->setAudioTracks(data ? data->audioTracks() : std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Overlays

void ZelPlayerControlLayerDefault::openSettingsOverlay() {
    if (!fadingHandler_)
        return;
    std::weak_ptr<ZelPlayerControlLayerDefault> weak =
        std::static_pointer_cast<ZelPlayerControlLayerDefault>(shared());
    // The overlay is built only when the fade-out has finished, so controls and overlay are not
    // shown together. Layer and session may have gone by then, so both are looked up again inside
    // the callback.
    fadingHandler_->stop(
        PlayerFadingAction::fadeOut([weak] {
            auto self = weak.lock();
            auto session = self ? self->relatedSession() : nullptr;
            if (!session)
                return;
            auto overlay = ZelPlayerControlOverlayDefaultSettingsOverlay::create(session);
            // Kept so that later track reports and mode changes can reach the open overlay.
            // `close` clears it.
            self->playerSettingsOverlay_ = overlay;
            auto data = session->streamData();
            overlay->setAudioTracks(data ? data->audioTracks() : std::nullopt);
            // The layer holds the overlay and the overlay holds this callback, so the capture is
            // weak.
            overlay->onDismiss = [weak](ZelPlayerControlLayerOverlay& o) {
                if (auto layer = weak.lock())
                    layer->close(o);
            };
            auto config = session->config();
            overlay->setCustomMessageProvider(config ? config->customMessageProvider() : nullptr);
            self->presentOverlay(overlay);
        }),
        false);
}

void ZelPlayerControlLayerDefault::presentOverlay(
    const std::shared_ptr<ZelPlayerControlLayerOverlay>& overlay) {
    auto player = relatedPlayer();
    auto manager = player ? player->layerManager() : nullptr;
    if (!manager)
        return;
    // The animation outlives this call, so its blocks hold the manager weakly and check for it
    // each time they run.
    std::weak_ptr<ZelLayerManager> weakManager = manager;
    View::animate(
        overlayAnimationDuration,
        [weakManager] {
            auto manager = weakManager.lock();
            auto dismiss = manager ? manager->layers(ZelLayerType::dismiss) : std::nullopt;
            // The list may be absent or empty, and `front()` on an empty one is undefined.
            if (dismiss && !dismiss->empty())
                manager->hideLayer(dismiss->front(), true);
        },
        [weakManager, overlay](bool) {
            // The overlay goes in after the dismiss layer has been hidden. The block ignores its
            // flag, so an interrupted animation still inserts it, and the strong capture keeps the
            // overlay alive until then.
            if (auto manager = weakManager.lock())
                manager->insert(overlay, ZelLayerType::customLayerAboveControls, true);
        });
}

void ZelPlayerControlLayerDefault::openChannelChooser() {
    auto player = relatedPlayer();
    if (!player)
        return;
    // Access is settled before the fade starts, so a refusal leaves the controls as they were.
    if (!player->requestAccess(ZelFeatureType::casting))
        return;
    if (!fadingHandler_)
        return;
    std::weak_ptr<ZelPlayerControlLayerDefault> weak =
        std::static_pointer_cast<ZelPlayerControlLayerDefault>(shared());
    // As with the settings, the chooser is created after the fade, by which time the layer may be
    // gone.
    auto fadedOut = PlayerFadingAction::fadeOut([weak] {
        if (auto self = weak.lock())
            self->showChannelChooser();
    });
    fadingHandler_->stop(fadedOut, false);
}

void ZelPlayerControlLayerDefault::showChannelChooser() {
    auto player = relatedPlayer();
    if (!player)
        return;
    // The mode is read now rather than at the tap, as it can change during the fade. Without one
    // the chooser starts as inline.
    auto mode = player->mode();
    auto chooser = ZelPlayerControlLayerOverlayExternalPlaybackChannels::create(
        mode ? mode->state() : ZelPlayerModeState::inline_);
    // Stored so that `updateConstraints` can pass later mode changes on to the chooser.
    playerChannelSelectionView_ = chooser;
    std::weak_ptr<ZelPlayerControlLayerDefault> weak =
        std::static_pointer_cast<ZelPlayerControlLayerDefault>(shared());
    chooser->onDismiss = [weak](ZelPlayerControlLayerOverlay& o) {
        if (auto layer = weak.lock())
            layer->close(o);
    };
    presentOverlay(chooser);
}

void ZelPlayerControlLayerDefault::close(ZelPlayerControlLayerOverlay& overlay) {
    auto player = relatedPlayer();
    auto manager = player ? player->layerManager() : nullptr;
    if (!manager)
        return;
    // Reverses `presentOverlay`: the dismiss layer it hid is shown again before the overlay is
    // taken out.
    auto dismiss = manager->layers(ZelLayerType::dismiss);
    if (dismiss && !dismiss->empty())
        manager->showLayer(dismiss->front(), false);
    std::weak_ptr<ZelPlayerControlLayerDefault> weak =
        std::static_pointer_cast<ZelPlayerControlLayerDefault>(shared());
    manager->removeLayer(overlay.shared(), ZelLayerType::customLayerAboveControls, true, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // One method closes both kinds of overlay, so it clears both pointers; resetting an empty
        // one does nothing. This waits for the removal to finish, and then the controls fade back
        // in.
        self->playerSettingsOverlay_.reset();
        self->playerChannelSelectionView_.reset();
        if (self->fadingHandler_)
            self->fadingHandler_->start(PlayerFadingAction::fadeIn());
    });
}

void ZelPlayerControlLayerDefault::promotionTapped() {
    auto player = relatedPlayer();
    if (!player)
        return;
    // The fallback when no configuration is found, or when none of its features is both premium
    // and locked.
    ZelFeatureType type = ZelFeatureType::hd;
    // The configuration that showed the button names the feature it offers.
    auto config = playerConfig_;
    // The session's configuration is consulted only if none was set on the layer.
    if (!config)
        if (auto session = player->mediaSession())
            config = session->config();
    if (config) {
        // The same test that makes the button visible, with the first match winning. If a premium
        // feature is already granted and casting, also premium, is not, the request is for
        // casting.
        for (const auto& entry : config->features().featureAccessMap)
            if (entry.isPremium && !entry.accessGranted) {
                type = entry.type;
                break;
            }
    }
    player->requestAccess(type);
}

// ---------------------------------------------------------------------------------------------
// Reset

void ZelPlayerControlLayerDefault::reset() {
    // Unregistering needs the player, so it comes before the link is cleared. The controls are
    // released from the player's own binding, not from the one the layer was created with. With no
    // player both steps are skipped and the cleanup below still runs.
    if (auto player = relatedPlayer()) {
        auto self = std::static_pointer_cast<ZelPlayerControlLayerDefault>(shared());
        if (auto session = player->mediaSession())
            session->remove(std::static_pointer_cast<ZelMediaSessionObserver>(self));
        // Every control the layer bound, the title, competition and date labels included.
        if (auto binding = player->controlBinding())
            binding->unbind(std::vector<ViewPtr>{
                playPauseToggleButton_, fullscreenButton_, progressSlider_, elapsedTimeLabel_,
                durationTimeLabel_, livestreamOffsetLabel_, liveButton_, loadingView_, titleLabel_,
                competitionLabel_, dateLabel_});
    }
    relatedPlayer_.reset();
    controlBinding_.reset();
    // Ends the promotion, settings and channel subscriptions, so those buttons no longer react to
    // taps.
    disposeBag_.reset();
    if (fadingHandler_)
        fadingHandler_->reset();
    volumeView_->reset();
    volumeView_->shouldReactivateAudioSession = nullptr;
    if (seekHandler_)
        seekHandler_->reset();
}

} // namespace zel
