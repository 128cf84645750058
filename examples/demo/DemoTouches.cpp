/*
 * Finds views by searching the window's tree and sends simulated touches to their positions. Each
 * lookup starts over from window_ and keeps no result, so it follows the tree as it is now. Points
 * are worked out in a view's own coordinates and pass through inWindow() before touches_ gets
 * them. A true result means that the target was found, not that the touch had an effect.
 */
#include "DemoTouches.hpp"

#include "zel/controls/ZelPlayerControlLayerOverlay.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/CollectionViewCell.hpp"
#include "zel/platform/ui/Image.hpp"

namespace zel::demo {

using namespace platform::ui;

std::shared_ptr<View> DemoTouches::find(const std::shared_ptr<View>& from,
                                        const std::function<bool(const View&)>& match) {
    if (!from)
        return nullptr;
    if (match(*from))
        return from;
    // Later subviews lie in front of earlier ones, hence the reverse order; a parent is tested
    // before its children and so wins over them.
    const auto& subviews = from->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (auto found = find(*it, match))
            return found;
    return nullptr;
}

std::shared_ptr<View> DemoTouches::controlLayer() const {
    return find(window_,
                [](const View& v) { return v.typeName() == "ZelPlayerControlLayerDefault"; });
}

std::shared_ptr<View> DemoTouches::buttonShowing(const std::string& imageName) const {
    return find(controlLayer(), [&](const View& v) {
        auto button = dynamic_cast<const Button*>(&v);
        auto image = button ? button->currentImage() : nullptr;
        // Only the button's own hidden flag counts here; a faded or hidden parent does not rule it
        // out.
        return image && image->name() == imageName && !button->isHidden();
    });
}

std::shared_ptr<View> DemoTouches::progressSlider() const {
    return find(controlLayer(), [](const View& v) { return dynamic_cast<const ZelSlider*>(&v); });
}

bool DemoTouches::controlsShown() const {
    // The controls sit in the layer's content view, which fades as a whole.
    auto slider = progressSlider();
    auto content = slider ? slider->superview() : nullptr;
    // A layer still fading, at alpha 0.1 say, counts as shown.
    return content && content->alpha() > 0;
}

Point DemoTouches::inWindow(const View& view, Point p) const {
    return view.convertTo(p, window_.get());
}

bool DemoTouches::tap(const std::shared_ptr<View>& view) {
    if (!view)
        return false;
    touches_.tap(inWindow(*view, view->bounds().center()));
    return true;
}

bool DemoTouches::tapEmptySpot() {
    auto layer = controlLayer();
    if (!layer)
        return false;
    const auto b = layer->bounds();
    // With bounds of 375 by 211 from the origin, this is the point (187.5, 16).
    touches_.tap(inWindow(*layer, {b.midX(), b.minY() + 16}));
    return true;
}

bool DemoTouches::tapBackSeekArea() {
    auto layer = controlLayer();
    if (!layer)
        return false;
    const auto b = layer->bounds();
    touches_.tap(inWindow(*layer, {b.minX() + 24, b.midY()}));
    return true;
}

bool DemoTouches::scrub(double fraction) {
    auto view = progressSlider();
    auto slider = std::dynamic_pointer_cast<Slider>(view);
    if (!slider)
        return false;
    const auto track = slider->trackRect(slider->bounds());
    const auto thumb = slider->thumbRect(slider->bounds(), track, slider->value());
    // A track from x = 20, 300 wide, gives x = 245 for a fraction of 0.75; y stays the thumb's, so
    // the drag is level.
    const Point to{track.minX() + track.size.width * fraction, thumb.midY()};
    touches_.drag(inWindow(*slider, thumb.center()), inWindow(*slider, to), 8);
    return true;
}

std::shared_ptr<View> DemoTouches::settingsOverlay() const {
    return find(window_, [](const View& v) {
        return v.typeName() == "ZelPlayerControlOverlayDefaultSettingsOverlay";
    });
}

bool DemoTouches::settingsOverlayShown() const {
    auto overlay = settingsOverlay();
    if (!overlay || overlay->isHidden() || overlay->alpha() <= 0)
        return false;
    // The overlay alone is not enough: without a cell in it there is no track to tap yet.
    return find(overlay, [](const View& v) {
               return dynamic_cast<const CollectionViewCell*>(&v) != nullptr;
           }) != nullptr;
}

bool DemoTouches::tapOtherAudioTrack() {
    auto overlay = settingsOverlay();
    auto cell = find(overlay, [](const View& v) {
        auto c = dynamic_cast<const CollectionViewCell*>(&v);
        return c && !c->isSelected();
    });
    // Without an overlay, or with every cell selected, cell is null and tap() answers false.
    return tap(cell);
}

bool DemoTouches::tapOverlayClose() {
    auto overlay = find(window_, [](const View& v) {
        return dynamic_cast<const zel::ZelPlayerControlLayerOverlay*>(&v) != nullptr;
    });
    auto typed = std::dynamic_pointer_cast<zel::ZelPlayerControlLayerOverlay>(overlay);
    return typed && tap(typed->closeButton());
}

} // namespace zel::demo
