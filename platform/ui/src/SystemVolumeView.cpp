/*
 * Combines a slider and a route button in one view and divides the width between them. The two
 * setters hide or show a part and ask for layout, because the frame of each part depends on which
 * of them are shown. The button's picture is drawn in code when the view is created.
 */
#include "zel/platform/ui/SystemVolumeView.hpp"

#include "zel/platform/ui/GraphicsContext.hpp"
#include "zel/platform/ui/ImageContext.hpp"

#include <algorithm>

namespace zel::platform::ui {

namespace {

// The route glyph: a screen outline over a small stand, drawn in the button's tint.
ImagePtr routeGlyph() {
    const double side = 22;
    auto context = ImageContext::begin({side, side}, false, 0);
    if (!context)
        return nullptr;
    auto& g = context->context();
    const Color ink = Color::black();
    g.fillRect({1, 2, 20, 2}, ink);
    g.fillRect({1, 2, 2, 14}, ink);
    g.fillRect({19, 2, 2, 14}, ink);
    g.fillRect({1, 14, 6, 2}, ink);
    // Together with the bar before it this leaves the bottom edge open from x = 7 to 15, where the
    // stand passes through.
    g.fillRect({15, 14, 6, 2}, ink);
    // Builds a triangle from rows one unit high, each 2 wider than the last and centred on x = 11:
    // the first covers 10 to 12, the sixth 5 to 17.
    for (int row = 0; row < 6; ++row)
        g.fillRect({11.0 - row - 1, 12.0 + row, 2.0 * row + 2, 1}, ink);
    auto image = context->makeImage();
    return image ? image->withRenderingMode(ImageRenderingMode::alwaysTemplate) : nullptr;
}

} // namespace

SystemVolumeView::SystemVolumeView(const Rect& frame)
    : View(frame), slider_(Slider::create()), routeButton_(Button::create(ButtonType::system)) {}

std::shared_ptr<SystemVolumeView> SystemVolumeView::create(const Rect& frame) {
    auto view = View::make<SystemVolumeView>(frame);
    view->routeButton_->setImage(routeGlyph());
    view->addSubview(view->slider_);
    view->addSubview(view->routeButton_);
    return view;
}

void SystemVolumeView::setShowsVolumeSlider(bool shows) {
    showsVolumeSlider_ = shows;
    slider_->setHidden(!shows);
    setNeedsLayout();
}

void SystemVolumeView::setShowsRouteButton(bool shows) {
    showsRouteButton_ = shows;
    routeButton_->setHidden(!shows);
    setNeedsLayout();
}

void SystemVolumeView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    // The button stays square and shrinks with a view smaller than its usual side.
    const double side = std::min({routeButtonSide, b.size.width, b.size.height});
    if (showsVolumeSlider_) {
        // A hidden button takes no width, so the slider gets the whole view. With a side of 30 in
        // a view of 200 by 40, the slider is 170 wide and the button sits at (170, 5).
        const double buttonWidth = showsRouteButton_ ? side : 0;
        slider_->setFrame({0, 0, std::max(0.0, b.size.width - buttonWidth), b.size.height});
        routeButton_->setFrame(
            {b.size.width - buttonWidth, (b.size.height - side) / 2, buttonWidth, side});
    } else {
        // Without the slider the button moves to the middle; the hidden slider keeps its last
        // frame.
        routeButton_->setFrame({(b.size.width - side) / 2, (b.size.height - side) / 2, side, side});
    }
}

} // namespace zel::platform::ui
