/*
 * Shows an error as a title, a rule, a description and a smaller technical line, with a button
 * when the error carries an action. setError drives it all: it stores the error, clears the old
 * content through reset, fills the labels and then adds the button. No field holds the button; it
 * is recognised as the last view in the stack, so nothing may be arranged after it. A click runs
 * the action of the error stored at that moment.
 */
#include "zel/layers/ZelDefaultErrorLayer.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/core/error/ZelSecretRedaction.hpp"
#include "zel/layers/MessageStackLayout.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/StackView.hpp"

namespace zel {

using namespace platform::ui;

namespace {

constexpr double stackSpacing = 6;
constexpr double spacingAfterTitle = 4;
constexpr double spacingAfterSeparator = 16;
constexpr double spacingBeforeButton = 16;
constexpr double buttonHeight = 36;

} // namespace

// The layer starts with a size class of its own, so there is one before setPlayerSizeClass is
// called.
ZelDefaultErrorLayer::ZelDefaultErrorLayer(const Rect& frame)
    : View(frame), sizeClass_(ZelSizeClass::create()), contentStackView_(StackView::create()),
      titleLabel_(Label::create()), separatorView_(View::create()),
      descriptionLabel_(Label::create()), technicalDescriptionLabel_(Label::create()) {
    setBackgroundColor(Color::black().withAlpha(0.9));
    addSubview(contentStackView_);

    titleLabel_->setFont(getRoboto("RobotoCondensed-Bold", 20));
    titleLabel_->setTextColor(Color::whiteColor());

    descriptionLabel_->setFont(getRoboto("RobotoCondensed-Bold", 18));
    descriptionLabel_->setNumberOfLines(2);
    descriptionLabel_->setAdjustsFontSizeToFitWidth(true);
    // The description may shrink to 0.7 of its 18 pt font, about 12.6 pt.
    descriptionLabel_->setMinimumScaleFactor(0.7);
    descriptionLabel_->setTextColor(Color::whiteColor());

    technicalDescriptionLabel_->setFont(getRoboto("RobotoCondensed-Regular", 12));
    technicalDescriptionLabel_->setNumberOfLines(2);
    technicalDescriptionLabel_->setTextColor(Color::lightGray());

    separatorView_->setBackgroundColor(Color::whiteColor().withAlpha(0.8));

    // The explicit ViewPtr list gives labels and plain view one common type. Its order is the
    // order on screen, and the technical line comes last so that the button lands below it.
    for (const ViewPtr& view : std::initializer_list<ViewPtr>{
             titleLabel_, separatorView_, descriptionLabel_, technicalDescriptionLabel_})
        contentStackView_->addArrangedSubview(view);
}

std::shared_ptr<ZelDefaultErrorLayer> ZelDefaultErrorLayer::create(const Rect& frame) {
    auto layer = View::make<ZelDefaultErrorLayer>(frame);
    // Anchors hold views weakly: constraints take effect only once the view has an owner.
    layer->setupLayoutConstraints();
    return layer;
}

void ZelDefaultErrorLayer::setupLayoutConstraints() {
    // The gaps are 4 below the title and 16 below the rule; the general 6 applies between the
    // description and the technical line.
    layoutMessageStack(*this, *contentStackView_, *titleLabel_, *separatorView_,
                       {stackSpacing, spacingAfterTitle, spacingAfterSeparator});
}

// Only stores the object; the layout does not change with it.
void ZelDefaultErrorLayer::setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) {
    sizeClass_ = std::move(sizeClass);
}

void ZelDefaultErrorLayer::setError(std::optional<ZelError> error) {
    error_ = std::move(error);
    // Must come before the new content is added, since it blanks the labels and removes the
    // button. It also keeps buttons from piling up over repeated calls, and with nullopt it leaves
    // the overlay blank.
    reset();
    if (!error_)
        return;
    updateContent(*error_);
    if (error_->action())
        addActionButton(*error_->action());
}

// The code prefix, "#7: " for code 7, is joined on after redaction, so only the technical
// description passes through the filter.
void ZelDefaultErrorLayer::updateContent(const ZelError& error) {
    titleLabel_->setText(localized("Zel_ERROR_TITLE"));
    descriptionLabel_->setText(error.localizedDescription());
    // The technical text may render input data: credentials never reach the screen.
    technicalDescriptionLabel_->setText(
        "#" + std::to_string(error.code()) + ": " +
        redactSecrets(error.technicalDescription().value_or(std::string())));
}

// Needs a layer that is already owned by a shared_ptr, because shared() is used to form the weak
// reference.
void ZelDefaultErrorLayer::addActionButton(const ZelErrorAction& action) {
    auto button = Button::create(ButtonType::system);
    button->setTintColor(Color::whiteColor());
    button->setTitle(action.title);
    // A strong reference in the handler would form a cycle: the layer owns the stack, the stack
    // the button, the button its handler, and the handler the layer.
    std::weak_ptr<ZelDefaultErrorLayer> weak =
        std::static_pointer_cast<ZelDefaultErrorLayer>(shared());
    button->addTarget(
        weak,
        [weak](Control& sender, unsigned) {
            // Held while the action runs: the action may take this overlay off the stack.
            if (auto self = weak.lock())
                self->actionClicked(sender);
        },
        touchUpInside);
    button->titleLabel()->setFont(getRoboto("RobotoCondensed-Regular", 10));
    button->layer().borderColor = Color::whiteColor();
    button->layer().borderWidth = 1.0;
    button->layer().cornerRadius = 4.0;
    button->setContentEdgeInsets({0, 10, 0, 10});
    contentStackView_->addArrangedSubview(button);
    button->heightAnchor().constraintEqualToConstant(buttonHeight)->setActive(true);
    // A custom gap belongs to the view above it, so the 16 before the button is set on the
    // technical line.
    contentStackView_->setCustomSpacing(spacingBeforeButton, technicalDescriptionLabel_.get());
}

// Without an action the last view is the technical label, so the cast gives null; callers must
// check the result.
std::shared_ptr<Button> ZelDefaultErrorLayer::actionButton() const {
    const auto& arranged = contentStackView_->arrangedSubviews();
    if (arranged.empty())
        return nullptr;
    return std::dynamic_pointer_cast<Button>(arranged.back());
}

// An action can have a title but no callable. The button is then still shown, and a click on it
// does nothing.
void ZelDefaultErrorLayer::actionClicked(Control& /*sender*/) {
    if (!error_ || !error_->action() || !error_->action()->action)
        return;
    // A copy: the action may replace the error, or drop the overlay that holds it.
    auto action = error_->action()->action;
    action();
}

// Clears only what is displayed and leaves error_ alone; setError depends on this, as it stores
// the new error before calling here.
void ZelDefaultErrorLayer::reset() {
    titleLabel_->setText(std::nullopt);
    descriptionLabel_->setText(std::nullopt);
    technicalDescriptionLabel_->setText(std::nullopt);
    if (auto button = actionButton()) {
        // Leaving the arranged list and leaving the view tree are separate steps, so both calls
        // are made. The local pointer keeps the button alive between them.
        contentStackView_->removeArrangedSubview(button.get());
        button->removeFromSuperview();
    }
}

} // namespace zel
