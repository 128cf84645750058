/*
 * Runs the compact cast bar: artwork, two lines of text, a thin progress bar and a play button,
 * with the rest of the bar acting as one large tap target. The constructor creates and styles the
 * controls, so a binding can be attached before the view is loaded; viewDidLoad only assembles and
 * positions them. Taps on the bar are passed to the delegate, while the play button is driven by
 * the binding. The reported height includes the window's bottom safe area and is cached between
 * layout passes.
 */
#include "zel/cast/ZelChromeCastDefaultMiniController.hpp"

#include "CastDialogLooks.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Image.hpp"
#include "zel/platform/ui/Window.hpp"

#include <utility>

namespace zel {

using namespace platform::ui;

ZelChromeCastDefaultMiniController::ZelChromeCastDefaultMiniController()
    : contentView_(View::create()), imageView_(ImageView::create()), titleLabel_(Label::create()),
      subtitleLabel_(Label::create()), expandControl_(Control::create()),
      progressBar_(ProgressView::create()),
      playPauseToggleButton_(ZelMultistateButton::create({}, ButtonType::system)) {
    // None of this styling touches view(), so constructing the controller does not force its view
    // to load.
    imageView_->setContentMode(ContentMode::scaleAspectFill);
    imageView_->setClipsToBounds(true);
    titleLabel_->setTextColor(Color::black());
    titleLabel_->setFont(getRoboto("RobotoCondensed-Bold", 17));
    subtitleLabel_->setTextColor(Color::black());
    subtitleLabel_->setFont(getRoboto("RobotoCondensed-Regular", 15));
    progressBar_->progressTintColor = Color::lightGray();
    setupPlayPauseButton();
}

std::shared_ptr<ZelChromeCastDefaultMiniController> ZelChromeCastDefaultMiniController::create() {
    auto controller = ViewController::make<ZelChromeCastDefaultMiniController>();
    std::weak_ptr<ZelChromeCastDefaultMiniController> weak = controller;
    // Attached after make because the handler needs a weak pointer to the controller. The
    // controller owns the control, so a strong capture would keep both alive.
    controller->expandControl_->addTarget(
        controller,
        [weak](Control&, unsigned) {
            if (auto self = weak.lock())
                self->miniControllerWasClicked();
        },
        touchUpInside);
    return controller;
}

void ZelChromeCastDefaultMiniController::setupPlayPauseButton() {
    auto& button = *playPauseToggleButton_;
    button.setContentEdgeInsets({10, 10, 10, 10});
    button.setImageForMultiState(Image::namedTemplate("pause"), ZelMultistateButtonState::playing);
    button.setImageForMultiState(Image::namedTemplate("play"), ZelMultistateButtonState::paused);
    button.setImageForMultiState(Image::namedTemplate("replay"),
                                 ZelMultistateButtonState::videoEnded);
    button.setTintColor(Color::black());
}

float ZelChromeCastDefaultMiniController::computeHeight() {
    // Without a key window there is no inset to read, and the plain bar height is returned. With a
    // bottom inset of 34, the result is barHeight + 34.
    auto window = Application::shared().keyWindow();
    if (!window)
        return barHeight;
    return barHeight + static_cast<float>(window->safeAreaInsets().bottom);
}

float ZelChromeCastDefaultMiniController::height() {
    // Computed on first use, so a caller can ask for the height before any layout has happened.
    // Later calls return the cached value.
    if (!height_)
        height_ = computeHeight();
    return *height_;
}

void ZelChromeCastDefaultMiniController::viewWillLayoutSubviews() {
    ZelChromeCastMiniController::viewWillLayoutSubviews();
    // Recomputed on each layout pass, since the inset may have changed or the first value may have
    // been taken before a key window existed.
    height_ = computeHeight();
}

void ZelChromeCastDefaultMiniController::setBinding(
    std::shared_ptr<ZelPlayerControlBinding> binding) {
    // The old binding is released from the same five views that are bound below, so the two lists
    // must be kept in step. A null binding leaves the controls detached. There is no scrub to
    // cancel here, because progress is shown by a plain progress view and not a slider.
    auto previous = std::exchange(binding_, std::move(binding));
    if (previous)
        previous->unbind(std::vector<ViewPtr>{playPauseToggleButton_, progressBar_, imageView_,
                                              titleLabel_, subtitleLabel_});
    if (!binding_)
        return;
    binding_->bindPlayPauseToggle(playPauseToggleButton_);
    binding_->bindProgressView(progressBar_);
    binding_->bindThumbNailImageView(imageView_);
    binding_->bindTitleLabel(titleLabel_);
    binding_->bindSubtitleLabel(subtitleLabel_);
}

void ZelChromeCastDefaultMiniController::miniControllerWasClicked() {
    // Opening the larger player is left to the delegate; if it is gone, the tap is ignored.
    if (auto delegate = delegate_.lock())
        delegate->miniControllerWasClicked();
}

void ZelChromeCastDefaultMiniController::viewDidLoad() {
    ZelChromeCastMiniController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(Color::whiteColor());
    root->addSubview(contentView_);
    contentView_->addSubview(imageView_);
    contentView_->addSubview(titleLabel_);
    contentView_->addSubview(subtitleLabel_);
    // Added to the root after the content view, so it lies above the artwork and labels and
    // receives their touches. Its trailing edge stops where the play button begins, which keeps
    // that button tappable.
    root->addSubview(expandControl_);
    contentView_->addSubview(progressBar_);
    contentView_->addSubview(playPauseToggleButton_);
    setupLayout();
}

void ZelChromeCastDefaultMiniController::setupLayout() {
    auto root = view();
    for (const auto& v :
         std::initializer_list<ViewPtr>{contentView_, imageView_, titleLabel_, subtitleLabel_,
                                        expandControl_, progressBar_, playPauseToggleButton_})
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto& content = *contentView_;
    auto& button = *playPauseToggleButton_;
    // The content keeps the height barHeight at the top of the root, so any extra height for the
    // safe area stays as an empty strip below it. The tap target runs down to the root's bottom
    // and covers that strip too. The artwork fills the content height at a ratio of 4:3, so a
    // height of 60 would give a width of 80. Both text lines end 16 points before the play button,
    // which keeps long titles from running under it.
    LayoutConstraint::activate({
        content.heightAnchor().constraintEqualToConstant(barHeight),
        content.topAnchor().constraintEqualTo(root->topAnchor()),
        content.leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        content.trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        imageView_->leadingAnchor().constraintEqualTo(content.leadingAnchor()),
        imageView_->topAnchor().constraintEqualTo(content.topAnchor()),
        imageView_->bottomAnchor().constraintEqualTo(content.bottomAnchor()),
        imageView_->widthAnchor().constraintEqualTo(imageView_->heightAnchor(), 1.3333333333333333),
        titleLabel_->leadingAnchor().constraintEqualTo(imageView_->trailingAnchor(), 16),
        titleLabel_->topAnchor().constraintEqualTo(content.topAnchor(), 10),
        titleLabel_->trailingAnchor().constraintEqualTo(button.leadingAnchor(), -16),
        subtitleLabel_->leadingAnchor().constraintEqualTo(imageView_->trailingAnchor(), 16),
        subtitleLabel_->bottomAnchor().constraintEqualTo(content.bottomAnchor(), -12),
        subtitleLabel_->trailingAnchor().constraintEqualTo(button.leadingAnchor(), -16),
        expandControl_->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        expandControl_->topAnchor().constraintEqualTo(root->topAnchor()),
        expandControl_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        expandControl_->trailingAnchor().constraintEqualTo(button.leadingAnchor()),
        progressBar_->leadingAnchor().constraintEqualTo(content.leadingAnchor()),
        progressBar_->trailingAnchor().constraintEqualTo(content.trailingAnchor()),
        progressBar_->bottomAnchor().constraintEqualTo(content.bottomAnchor(),
                                                       -root->safeAreaInsets().bottom),
        progressBar_->heightAnchor().constraintEqualToConstant(3),
        button.trailingAnchor().constraintEqualTo(content.trailingAnchor(), -6),
        button.centerYAnchor().constraintEqualTo(content.centerYAnchor()),
        button.heightAnchor().constraintEqualToConstant(44),
        button.widthAnchor().constraintEqualToConstant(38),
    });
}

} // namespace zel
