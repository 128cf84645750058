/*
 * Shows one settings option as a name followed by a thin vertical line. `create` makes the cell
 * and then runs `setUp`, which adds both subviews before constraining them. Afterwards `setOption`
 * drives the text and its colour, while `setHighlighted` changes only the opacity, so pressing a
 * cell does not disturb the colour that marks the selection.
 */
#include "ZelPlayerSettingsOptionCollectionViewCell.hpp"

#include "zel/ZelFonts.hpp"

namespace zel {

using namespace platform::ui;

std::shared_ptr<ZelPlayerSettingsOptionCollectionViewCell>
ZelPlayerSettingsOptionCollectionViewCell::create(const Rect& frame) {
    auto cell = View::make<ZelPlayerSettingsOptionCollectionViewCell>(frame);
    cell->setUp();
    return cell;
}

ZelPlayerSettingsOptionCollectionViewCell::ZelPlayerSettingsOptionCollectionViewCell(
    const Rect& frame)
    : CollectionViewCell(frame), nameLabel_(Label::create()), separatorView_(View::create()) {}

// Constraints name the cell, which can be done only once it is owned.
void ZelPlayerSettingsOptionCollectionViewCell::setUp() {
    nameLabel_->setTextColor(Color::whiteColor());
    nameLabel_->setFont(getRoboto("RobotoCondensed-Regular", 14));
    separatorView_->setBackgroundColor(Color::whiteColor());
    addSubview(separatorView_);
    addSubview(nameLabel_);
    setupLayoutConstraint();
}

void ZelPlayerSettingsOptionCollectionViewCell::setupLayoutConstraint() {
    nameLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    separatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({
        nameLabel_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        nameLabel_->topAnchor().constraintEqualTo(topAnchor()),
        nameLabel_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        separatorView_->topAnchor().constraintEqualTo(topAnchor()),
        separatorView_->leadingAnchor().constraintEqualTo(nameLabel_->trailingAnchor(), 6),
        separatorView_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        separatorView_->widthAnchor().constraintEqualToConstant(1),
        separatorView_->heightAnchor().constraintEqualTo(heightAnchor()),
    });
}

void ZelPlayerSettingsOptionCollectionViewCell::setOption(
    std::shared_ptr<ZelSettingsOptionModel> option) {
    // The name and selection are read once here, so a later change in the model shows only when
    // `setOption` is called again. A null option is allowed: it clears the text and leaves the
    // label light grey.
    option_ = std::move(option);
    nameLabel_->setText(option_ ? std::optional(option_->displayName()) : std::nullopt);
    bool selected = option_ && option_->isSelected();
    nameLabel_->setTextColor(selected ? Color::whiteColor() : Color::lightGray());
}

void ZelPlayerSettingsOptionCollectionViewCell::setHighlighted(bool highlighted) {
    CollectionViewCell::setHighlighted(highlighted);
    // Only the name fades; the separator keeps its full opacity.
    nameLabel_->setAlpha(highlighted ? 0.5 : 1.0);
}

} // namespace zel
