/*
 * Keeps titles, colours and images in maps keyed by state and shows the entries for the current
 * state in one label and one image view. The content setters for these maps and state changes all
 * end in refresh(), which copies the matching entries into the two subviews and requests a new
 * size and layout. setUpContent() must have run before the button is measured or laid out, since
 * both read the subviews directly; create() sees to that.
 */
#include "zel/platform/ui/Button.hpp"

#include <algorithm>

namespace zel::platform::ui {

std::shared_ptr<Button> Button::create(ButtonType type) {
    auto b = View::make<Button>(Rect{}, type);
    b->setUpContent();
    return b;
}

void Button::setUpContent() {
    // The label doubles as the mark that set-up is done, so a second call adds no second pair of
    // subviews.
    if (titleLabel_)
        return;
    titleLabel_ = Label::create();
    titleLabel_->setFont(Font::systemFont(15));
    imageView_ = ImageView::create();
    imageView_->setContentMode(ContentMode::center);
    addSubview(imageView_);
    addSubview(titleLabel_);
    refresh();
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    if (title)
        titles_[state] = *title;
    else
        titles_.erase(state);
    refresh();
}

std::optional<std::string> Button::title(unsigned state) const {
    // An attributed title takes precedence over a plain one, even when both are set.
    if (auto* a = lookup(attributedTitles_, state))
        return a->text;
    if (auto* t = lookup(titles_, state))
        return *t;
    return std::nullopt;
}

void Button::setAttributedTitle(std::optional<AttributedString> title, unsigned state) {
    if (title)
        attributedTitles_[state] = *title;
    else
        attributedTitles_.erase(state);
    refresh();
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
    refresh();
}

Color Button::titleColor(unsigned state) const {
    if (auto* c = lookup(titleColors_, state))
        return *c;
    // Without a colour of its own, a system button follows the tint and other types use white.
    return type_ == ButtonType::system ? tintColor() : Color::whiteColor();
}

void Button::setImage(ImagePtr image, unsigned state) {
    if (image)
        images_[state] = image;
    else
        images_.erase(state);
    refresh();
}

ImagePtr Button::image(unsigned state) const {
    auto* i = lookup(images_, state);
    return i ? *i : nullptr;
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentEdgeInsets = insets;
    invalidateIntrinsicContentSize();
}

void Button::stateDidChange() {
    refresh();
}

void Button::refresh() {
    // Until set-up has created the subviews there is nothing to update; values set earlier stay in
    // the maps and are shown by the refresh that ends set-up.
    if (!titleLabel_)
        return;
    unsigned s = state();
    if (auto* a = lookup(attributedTitles_, s))
        titleLabel_->setAttributedText(*a);
    else
        titleLabel_->setText(title(s));
    titleLabel_->setTextColor(titleColor(s));
    titleLabel_->setHidden(!title(s));
    imageView_->setImage(image(s));
    imageView_->setHidden(!image(s));
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

Size Button::intrinsicContentSize() const {
    Size image = imageView_->image() ? imageView_->image()->size() : Size{};
    Size title = titleLabel_->text() ? titleLabel_->intrinsicContentSize() : Size{};
    // Widths add up and the larger height counts: a 20x20 image, a 50x18 title and content insets
    // of 5 on each side give 80x30. The image's and title's own insets are not included.
    return {image.width + title.width + contentEdgeInsets.left + contentEdgeInsets.right,
            std::max(image.height, title.height) + contentEdgeInsets.top +
                contentEdgeInsets.bottom};
}

void Button::layoutSubviews() {
    Control::layoutSubviews();
    Rect content = bounds().inset(contentEdgeInsets);
    Size image = imageView_->image() ? imageView_->image()->size() : Size{};
    Size title = titleLabel_->text() ? titleLabel_->intrinsicContentSize() : Size{};
    // The image keeps its full width and the title gives way: in 100 points of content, a 30-point
    // image cuts a 90-point title to 70. The title never goes below 0.
    title.width = std::min(title.width, std::max(0.0, content.width() - image.width));
    double x = content.midX() - (image.width + title.width) / 2;
    auto place = [&](View& v, Size size, const EdgeInsets& in, double left) {
        Rect r{left, content.midY() - size.height / 2, size.width, size.height};
        // These insets apply after both positions are fixed, so adjusting one view does not move
        // the other.
        v.setFrame(r.inset(in));
    };
    place(*imageView_, image, imageEdgeInsets, x);
    place(*titleLabel_, title, titleEdgeInsets, x + image.width);
}

} // namespace zel::platform::ui
