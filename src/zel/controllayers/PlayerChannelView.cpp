/*
 * Builds a tile in two steps: the constructor stores or creates the subviews, then `create` runs
 * `setUp`, which wires taps and layout once the view has a shared owner. Both buttons lead to
 * `didClick`, where `state_` decides whether the delegate hears of the tap. `setState` writes that
 * field and the icon's tint together. Until it is first called the tile counts as unavailable and
 * the icon keeps the tint it came with.
 */
#include "PlayerChannelView.hpp"

#include "zel/ZelFonts.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"

namespace zel {

using namespace platform::ui;

Color tint(PlayerChannelState state) {
    switch (state) {
    case PlayerChannelState::unAvailable:
        return Color::lightGray();
    case PlayerChannelState::available:
        return Color::whiteColor();
    case PlayerChannelState::connected:
        return Color::systemBlue();
    }
    // Reached only by a value outside the three enumerators. With no `default` in the switch, a
    // compiler can warn when a new state lacks a case.
    return Color::lightGray();
}

std::shared_ptr<PlayerChannelView> PlayerChannelView::create(std::shared_ptr<Button> actionButton,
                                                             const std::string& name) {
    auto view = View::make<PlayerChannelView>(std::move(actionButton));
    view->setUp(name);
    return view;
}

PlayerChannelView::PlayerChannelView(std::shared_ptr<Button> actionButton)
    : View(Rect{}), actionButton_(std::move(actionButton)), channelLabel_(Label::create()),
      backgroundView_(Button::create()) {}

void PlayerChannelView::setUp(const std::string& name) {
    // The disc is added first so that the icon and the label lie above it.
    setupBackgroundView();
    // The view owns the button and the button keeps the handler, so a strong capture would form a
    // cycle and neither would be freed.
    std::weak_ptr<PlayerChannelView> weak = std::static_pointer_cast<PlayerChannelView>(shared());
    actionButton_->addTarget(
        weak,
        [weak](Control& sender, unsigned) {
            if (auto self = weak.lock())
                self->didClick(sender);
        },
        touchUpInside);
    actionButton_->imageView()->setContentMode(ContentMode::scaleAspectFit);
    addSubview(actionButton_);
    setupChannelLabel(name);
    setupConstraints();
}

void PlayerChannelView::setupBackgroundView() {
    backgroundView_->setBackgroundColor(Color::black().withAlpha(0.8));
    backgroundView_->setClipsToBounds(true);
    std::weak_ptr<PlayerChannelView> weak = std::static_pointer_cast<PlayerChannelView>(shared());
    backgroundView_->addTarget(
        weak,
        [weak](Control& sender, unsigned) {
            if (auto self = weak.lock())
                self->didClick(sender);
        },
        touchUpInside);
    addSubview(backgroundView_);
}

void PlayerChannelView::setupChannelLabel(const std::string& name) {
    const bool pad =
        platform::ui::Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad;
    channelLabel_->setFont(getRoboto("RobotoCondensed-Bold", pad ? 18 : 14));
    channelLabel_->setTextColor(Color::whiteColor());
    channelLabel_->setText(name);
    addSubview(channelLabel_);
}

void PlayerChannelView::setupConstraints() {
    for (const auto& view :
         {ViewPtr(backgroundView_), ViewPtr(actionButton_), ViewPtr(channelLabel_)})
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The disc's height follows the tile's width, which keeps it round. A tile 100 wide gets a 100
    // by 100 disc and a 40 by 40 icon at its centre. The label hangs from the tile's bottom edge,
    // so a tile must be taller than wide for the name to clear the disc.
    LayoutConstraint::activate({
        backgroundView_->topAnchor().constraintEqualTo(topAnchor()),
        backgroundView_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        backgroundView_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        backgroundView_->heightAnchor().constraintEqualTo(widthAnchor()),
        actionButton_->centerXAnchor().constraintEqualTo(backgroundView_->centerXAnchor()),
        actionButton_->centerYAnchor().constraintEqualTo(backgroundView_->centerYAnchor()),
        actionButton_->widthAnchor().constraintEqualTo(widthAnchor(), 0.4),
        actionButton_->heightAnchor().constraintEqualTo(widthAnchor(), 0.4),
        channelLabel_->centerXAnchor().constraintEqualTo(backgroundView_->centerXAnchor()),
        channelLabel_->bottomAnchor().constraintEqualTo(bottomAnchor(), -6),
    });
}

void PlayerChannelView::setState(PlayerChannelState state) {
    state_ = state;
    actionButton_->setTintColor(tint(state));
}

void PlayerChannelView::didClick(Control&) {
    if (state_ == PlayerChannelState::unAvailable)
        return;
    if (auto d = delegate.lock())
        d->didSelect(*this);
}

void PlayerChannelView::layoutSubviews() {
    View::layoutSubviews();
    // Half the width turns the square disc into a circle, 50 for a width of 100. It is set again
    // on each layout pass because the width can change.
    backgroundView_->layer().cornerRadius = frame().width() / 2;
}

} // namespace zel
