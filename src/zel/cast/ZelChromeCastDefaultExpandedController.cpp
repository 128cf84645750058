/*
 * Presents the large cast player: artwork, labels, a seek slider and playback buttons over a
 * dimmed backdrop. The controls exist from construction on, so setBinding can attach them to a
 * player binding or detach them whether or not the view is loaded. Loading the view subscribes to
 * the connection made in the constructor, then builds the view tree and finally the constraints,
 * in that order. boundControls is shared by binding and layout. On phones three constraints are
 * kept so that a size transition can adjust them.
 */
#include "zel/cast/ZelChromeCastDefaultExpandedController.hpp"

#include "CastDialogLooks.hpp"
#include "zel/ZelBundle.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/controls/ZelLoadingViewDefault.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Image.hpp"

#include <utility>

namespace zel {

using namespace platform::ui;

namespace {

void style(Label& label, const char* font, double size, const Color& color,
           TextAlignment alignment) {
    label.setFont(getRoboto(font, size));
    label.setTextColor(color);
    label.setTextAlignment(alignment);
}

} // namespace

ZelChromeCastDefaultExpandedController::ZelChromeCastDefaultExpandedController()
    : connection_(ZelChromeCastConnection::make()), backgroundView_(View::create()),
      contentView_(View::create()), imageView_(ImageView::create()), titleLabel_(Label::create()),
      subtitleLabel_(Label::create()), deviceLabel_(Label::create()),
      progressSlider_(ZelSlider::create()), elapsedTimeLabel_(Label::create()),
      durationTimeLabel_(Label::create()),
      playPauseToggleButton_(ZelMultistateButton::create({}, ButtonType::system)),
      muteButton_(ZelMultistateButton::create({}, ButtonType::system)),
      loadingView_(ZelLoadingViewDefault::create()), closeButton_(Button::create()) {
    // The presenting screen stays in place underneath, which lets it show through the backdrop of
    // 0.8 black added in viewDidLoad.
    modalPresentationStyle = ModalPresentationStyle::overCurrentContext;
    modalTransitionStyle = ModalTransitionStyle::crossDissolve;
}

std::shared_ptr<ZelChromeCastDefaultExpandedController>
ZelChromeCastDefaultExpandedController::create() {
    auto controller = ViewController::make<ZelChromeCastDefaultExpandedController>();
    std::weak_ptr<ZelChromeCastDefaultExpandedController> weak = controller;
    // The handler is attached here because it needs a weak pointer to the finished controller. A
    // strong one would form a cycle, since the controller owns the button that stores the handler.
    controller->closeButton_->addTarget(
        controller,
        [weak](Control&, unsigned) {
            if (auto self = weak.lock())
                self->closeButtonWasClicked();
        },
        touchUpInside);
    return controller;
}

// These are the nine controls that setBinding attaches, and the same list is used to detach them.
// A control added to one place must be added to the other, or the old binding would keep driving
// it. The device label and the close button are absent because they do not depend on the binding.
std::vector<ViewPtr> ZelChromeCastDefaultExpandedController::boundControls() const {
    return {imageView_,        titleLabel_,        subtitleLabel_,         progressSlider_,
            elapsedTimeLabel_, durationTimeLabel_, playPauseToggleButton_, muteButton_,
            loadingView_};
}

void ZelChromeCastDefaultExpandedController::setBinding(
    std::shared_ptr<ZelPlayerControlBinding> binding) {
    // The new binding is stored before the old one is detached, so code triggered by the detaching
    // already sees the new value. Passing the current binding again detaches all controls and
    // attaches them afresh; passing null only detaches.
    auto previous = std::exchange(binding_, std::move(binding));
    if (previous) {
        // A drag of the slider that outlives its binding (the cast ended, the controller went)
        // is cancelled as a lost touch would be: left running, its scrub would keep the
        // receiver's reports from every control of the binding.
        progressSlider_->sendActions(touchCancel);
        // Unbinding has to follow the cancel action: once the slider is detached, the old binding
        // would no longer receive it.
        previous->unbind(boundControls());
    }
    if (!binding_)
        return;
    binding_->bindThumbNailImageView(imageView_);
    binding_->bindTitleLabel(titleLabel_);
    binding_->bindSubtitleLabel(subtitleLabel_);
    binding_->bindProgressSlider(progressSlider_);
    binding_->bindElapsedTimeLabel(elapsedTimeLabel_);
    binding_->bindDurationTimeLabel(durationTimeLabel_);
    binding_->bindPlayPauseToggle(playPauseToggleButton_);
    binding_->bindMuteButton(muteButton_);
    binding_->bindLoadingView(loadingView_);
}

void ZelChromeCastDefaultExpandedController::closeButtonWasClicked() {
    // The controller does not dismiss itself. It leaves that to the delegate, and if the delegate
    // is gone the click has no effect.
    if (auto delegate = delegate_.lock())
        delegate->closeButtonWasClicked();
}

void ZelChromeCastDefaultExpandedController::updateDeviceLabel() {
    // Any state other than connected, connecting included, reads as not connected. When connected,
    // the text is the localized phrase, a space and the device name, with an empty string standing
    // in for a missing name.
    if (connection_->castState() != ZelCastState::connected) {
        deviceLabel_->setText(localized("CHROMECAST_NOT_CONNECTED"));
        return;
    }
    deviceLabel_->setText(localized("CHROMECAST_CASTS_ON") + " " +
                          connection_->friendlyName().value_or(""));
}

void ZelChromeCastDefaultExpandedController::viewDidLoad() {
    ZelChromeCastExpandedController::viewDidLoad();
    // shared_from_this works only once a shared_ptr owns the controller, so the delegate is set
    // here and not in the constructor.
    auto self =
        std::static_pointer_cast<ZelChromeCastDefaultExpandedController>(shared_from_this());
    // A current session is announced at once; the label is brought up to date just below.
    connection_->setDelegate(self);
    updateDeviceLabel();

    auto root = view();
    backgroundView_->setBackgroundColor(Color::black().withAlpha(0.8));
    // Later siblings are drawn on top, so the backdrop goes in first and the content above it.
    // setupButtons then adds the close button to the root as well, which keeps it above both.
    root->addSubview(backgroundView_);
    contentView_->setBackgroundColor(Color::whiteColor());
    root->addSubview(contentView_);
    imageView_->setContentMode(ContentMode::scaleAspectFill);
    // Aspect fill scales the image until it covers the frame, so it can overhang. A 16:9 picture
    // in a frame of 300 by 300 is drawn about 533 wide, and clipping cuts off roughly 117 points
    // on each side.
    imageView_->setClipsToBounds(true);
    contentView_->addSubview(imageView_);
    setupLabels();
    setupProgressSlider();
    setupButtons();
    // Added after the image, labels and buttons so that the loading indicator is drawn over them.
    contentView_->addSubview(loadingView_);
    // This has to come last, because constraints can be activated only between views that already
    // share an ancestor.
    setupLayout();
}

// The labels lie over the artwork, which fills the content view except for its lowest 56 points,
// hence the light text colors on a view whose own background is white.
void ZelChromeCastDefaultExpandedController::setupLabels() {
    const Color white = Color::whiteColor();
    style(*titleLabel_, "RobotoCondensed-Bold", 18, white, TextAlignment::center);
    style(*subtitleLabel_, "RobotoCondensed-Regular", 16, Color::lightGray(),
          TextAlignment::center);
    style(*deviceLabel_, "RobotoCondensed-Bold", 18, white, TextAlignment::center);
    style(*elapsedTimeLabel_, "RobotoCondensed-Bold", 14, white, TextAlignment::left);
    style(*durationTimeLabel_, "RobotoCondensed-Bold", 14, white, TextAlignment::left);
    for (const auto& label :
         {titleLabel_, subtitleLabel_, deviceLabel_, elapsedTimeLabel_, durationTimeLabel_})
        contentView_->addSubview(label);
}

void ZelChromeCastDefaultExpandedController::setupProgressSlider() {
    auto& slider = *progressSlider_;
    slider.setThumbImage(Image::filledCircle(12, Color::black()), controlNormal);
    // The thumb image grows from size 12 to 16 while the slider is highlighted, which gives
    // feedback during a drag.
    slider.setThumbImage(Image::filledCircle(16, Color::black()), highlighted);
    slider.minimumTrackTintColor = Color::lightGray();
    slider.maximumTrackTintColor = Color::gray();
    slider.setBufferViewColor(Color::fromHex("#000000"));
    contentView_->addSubview(progressSlider_);
}

void ZelChromeCastDefaultExpandedController::setupButtons() {
    auto& toggle = *playPauseToggleButton_;
    toggle.setContentEdgeInsets({10, 10, 10, 10});
    // The toggle shows what a tap will do, so the playing state carries the pause image and the
    // ended state the replay image. The mute button below works the other way round and shows the
    // current state.
    toggle.setImageForMultiState(Image::namedTemplate("pause"), ZelMultistateButtonState::playing);
    toggle.setImageForMultiState(Image::namedTemplate("play"), ZelMultistateButtonState::paused);
    toggle.setImageForMultiState(Image::namedTemplate("replay"),
                                 ZelMultistateButtonState::videoEnded);
    toggle.setTintColor(Color::black());
    contentView_->addSubview(playPauseToggleButton_);

    auto& mute = *muteButton_;
    mute.setContentEdgeInsets({10, 10, 10, 10});
    mute.setImageForMultiState(Image::namedTemplate("volume"), ZelMultistateButtonState::unmuted);
    mute.setImageForMultiState(Image::namedTemplate("volume-mute"),
                               ZelMultistateButtonState::muted);
    mute.setTintColor(Color::black());
    contentView_->addSubview(muteButton_);

    closeButton_->setContentEdgeInsets({10, 10, 10, 10});
    closeButton_->setImage(Image::namedTemplate("close"), controlNormal);
    // Template images take the tint color. White suits this button on the dark backdrop, while the
    // other two are black because they sit on the white strip of the content view.
    closeButton_->setTintColor(Color::whiteColor());
    view()->addSubview(closeButton_);
}

void ZelChromeCastDefaultExpandedController::setupLayout() {
    auto root = view();
    auto guide = root->safeAreaLayoutGuide();
    // Without this, each view's frame would be turned into constraints of its own that conflict
    // with the ones activated below. The second loop covers the views that boundControls leaves
    // out.
    for (const auto& v : boundControls())
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
    for (const auto& v :
         std::initializer_list<ViewPtr>{backgroundView_, contentView_, deviceLabel_, closeButton_})
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto& content = *contentView_;
    LayoutConstraint::activate({
        closeButton_->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -22),
        closeButton_->topAnchor().constraintEqualTo(guide->topAnchor(), 22),
        closeButton_->widthAnchor().constraintEqualToConstant(36),
        closeButton_->heightAnchor().constraintEqualToConstant(36),
        backgroundView_->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        backgroundView_->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        backgroundView_->topAnchor().constraintEqualTo(root->topAnchor()),
        backgroundView_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
    });
    // On a phone the content has a fixed height and is centered vertically, with values chosen by
    // orientation. On other devices it is pinned to all four edges of the root, so it resizes by
    // itself and the three constraint members stay unset.
    if (Device::current().userInterfaceIdiom() == UserInterfaceIdiom::phone) {
        const bool landscape = isLandscape(Application::shared().statusBarOrientation());
        const double m = landscape ? phoneLandscapeInset : phonePortraitInset;
        const double h = landscape ? phoneLandscapeHeight : phonePortraitHeight;
        contentViewLeadingConstraint_ =
            content.leadingAnchor().constraintEqualTo(root->leadingAnchor(), m);
        // Trailing constants are negative to move the edge inwards. With an inset of 16, the
        // leading edge gets 16 and the trailing edge -16, so the content is 32 points narrower
        // than the root.
        contentViewTrailingConstraint_ =
            content.trailingAnchor().constraintEqualTo(root->trailingAnchor(), -m);
        contentViewHeightConstraint_ = content.heightAnchor().constraintEqualToConstant(h);
        LayoutConstraint::activate({
            contentViewLeadingConstraint_,
            contentViewTrailingConstraint_,
            contentViewHeightConstraint_,
            content.centerYAnchor().constraintEqualTo(root->centerYAnchor()),
        });
    } else {
        LayoutConstraint::activate({
            content.leadingAnchor().constraintEqualTo(root->leadingAnchor(), padSideInset),
            content.trailingAnchor().constraintEqualTo(root->trailingAnchor(), -padSideInset),
            content.topAnchor().constraintEqualTo(root->topAnchor(), padVerticalInset),
            content.bottomAnchor().constraintEqualTo(root->bottomAnchor(), -padVerticalInset),
        });
    }
    auto& slider = *progressSlider_;
    // The slider is centered on the artwork's bottom edge, and the strip of 56 points below holds
    // the buttons: 6 points of margin, 44 of button and 6 more above. The subtitle is the upper of
    // the two text lines, with the title 8 points beneath it. Each time label is pinned on one
    // side only, so it takes the width of its text and grows away from its edge. Moving the slider
    // also moves the device and time labels, which are placed from its top.
    LayoutConstraint::activate({
        imageView_->leadingAnchor().constraintEqualTo(content.leadingAnchor()),
        imageView_->trailingAnchor().constraintEqualTo(content.trailingAnchor()),
        imageView_->topAnchor().constraintEqualTo(content.topAnchor()),
        imageView_->bottomAnchor().constraintEqualTo(content.bottomAnchor(), -56),
        subtitleLabel_->topAnchor().constraintEqualTo(content.topAnchor(), 36),
        subtitleLabel_->leadingAnchor().constraintEqualTo(content.leadingAnchor(), 24),
        subtitleLabel_->trailingAnchor().constraintEqualTo(content.trailingAnchor(), -24),
        titleLabel_->topAnchor().constraintEqualTo(subtitleLabel_->bottomAnchor(), 8),
        titleLabel_->leadingAnchor().constraintEqualTo(content.leadingAnchor(), 24),
        titleLabel_->trailingAnchor().constraintEqualTo(content.trailingAnchor(), -24),
        loadingView_->centerXAnchor().constraintEqualTo(content.centerXAnchor()),
        loadingView_->centerYAnchor().constraintEqualTo(content.centerYAnchor()),
        deviceLabel_->bottomAnchor().constraintEqualTo(slider.topAnchor(), -32),
        deviceLabel_->leadingAnchor().constraintEqualTo(content.leadingAnchor(), 24),
        deviceLabel_->trailingAnchor().constraintEqualTo(content.trailingAnchor(), -24),
        elapsedTimeLabel_->bottomAnchor().constraintEqualTo(slider.topAnchor(), -4),
        elapsedTimeLabel_->leadingAnchor().constraintEqualTo(content.leadingAnchor(), 8),
        durationTimeLabel_->bottomAnchor().constraintEqualTo(slider.topAnchor(), -4),
        durationTimeLabel_->trailingAnchor().constraintEqualTo(content.trailingAnchor(), -8),
        slider.leadingAnchor().constraintEqualTo(content.leadingAnchor()),
        slider.trailingAnchor().constraintEqualTo(content.trailingAnchor()),
        slider.centerYAnchor().constraintEqualTo(imageView_->bottomAnchor()),
        muteButton_->leadingAnchor().constraintEqualTo(content.leadingAnchor(), 6),
        muteButton_->bottomAnchor().constraintEqualTo(content.bottomAnchor(), -6),
        muteButton_->widthAnchor().constraintEqualToConstant(44),
        muteButton_->heightAnchor().constraintEqualToConstant(44),
        playPauseToggleButton_->centerXAnchor().constraintEqualTo(content.centerXAnchor()),
        playPauseToggleButton_->bottomAnchor().constraintEqualTo(content.bottomAnchor(), -6),
        playPauseToggleButton_->widthAnchor().constraintEqualToConstant(40),
        playPauseToggleButton_->heightAnchor().constraintEqualToConstant(44),
    });
}

void ZelChromeCastDefaultExpandedController::viewWillTransitionToSize(
    Size size, const std::shared_ptr<TransitionCoordinator>& coordinator) {
    const bool landscape = isLandscape(Device::current().orientation());
    // The stored constraints are changed in place, so the active set stays the same and no
    // duplicates build up over repeated rotations. Each one is checked because it is null on
    // devices other than phones, and also before setupLayout has run.
    if (contentViewHeightConstraint_)
        contentViewHeightConstraint_->setConstant(landscape ? phoneLandscapeHeight
                                                            : phonePortraitHeight);
    if (contentViewLeadingConstraint_)
        contentViewLeadingConstraint_->setConstant(landscape ? phoneLandscapeInset
                                                             : phonePortraitInset);
    // The sign must stay negative, as in setupLayout; a positive constant would push the content
    // past the root's right edge in a left-to-right layout.
    if (contentViewTrailingConstraint_)
        contentViewTrailingConstraint_->setConstant(landscape ? -phoneLandscapeInset
                                                              : -phonePortraitInset);
    ZelChromeCastExpandedController::viewWillTransitionToSize(size, coordinator);
}

} // namespace zel
