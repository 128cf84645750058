/*
 * Ties the playback controls to the corners and the vertical centre line of the layer, as the
 * configuration lists them. The setters only store a control or configuration and leave the work
 * to layoutSubviews(), which takes a snapshot of everything placement depends on and rebuilds the
 * constraints when it differs from the last one. The view creates no controls and adds none to the
 * tree: a control is placed once it is somewhere below this view.
 */
#include "zel/controls/ZelConfigPlayerControlOverlayView.hpp"

#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerControlsPositionConfig.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/layers/ZelSizeClass.hpp"

#include <algorithm>

namespace zel {

using namespace platform::ui;
using Type = ZelPlayerControlType_research;

namespace {

// Distance of the outermost controls from the layer's edges; spacing is the gap between neighbours
// in a corner, and middleWidth the fixed width of the control in the very centre.
constexpr double inset = 16;
constexpr double spacing = 16;
constexpr double middleWidth = 300;

enum Corner { topLeft, topRight, bottomLeft, bottomRight };
enum Middle { topMiddle, middleMiddle, bottomMiddle };

// The position in this list is also the index into the superviews of the snapshot. A type left out
// here could still be placed, but adding its control to the layer later would not count as a
// change.
constexpr Type allTypes[] = {Type::playButton, Type::pauseButton, Type::playPauseToggle,
                             Type::fullscreenButton, Type::slider};

} // namespace

std::shared_ptr<ZelConfigPlayerControlOverlayView>
ZelConfigPlayerControlOverlayView::create(std::shared_ptr<ZelPlayerControlBinding> binding) {
    return View::make<ZelConfigPlayerControlOverlayView>(std::move(binding));
}

ZelConfigPlayerControlOverlayView::ZelConfigPlayerControlOverlayView(
    std::shared_ptr<ZelPlayerControlBinding> binding)
    : View(Rect{}), sizeClass_(ZelSizeClass::create()), controlBinding_(std::move(binding)) {}

// Asking for layout is enough, because the snapshot comparison decides whether the new
// configuration moves anything.
void ZelConfigPlayerControlOverlayView::setConfig(std::shared_ptr<ZelPlayerConfig> config) {
    config_ = std::move(config);
    setNeedsLayout();
}

void ZelConfigPlayerControlOverlayView::setPlayButton(std::shared_ptr<ZelMultistateButton> b) {
    playButton_ = std::move(b);
    controlsChanged();
}
void ZelConfigPlayerControlOverlayView::setPauseButton(std::shared_ptr<ZelMultistateButton> b) {
    pauseButton_ = std::move(b);
    controlsChanged();
}
void ZelConfigPlayerControlOverlayView::setPlayPauseToggleButton(
    std::shared_ptr<ZelMultistateButton> b) {
    playPauseToggleButton_ = std::move(b);
    controlsChanged();
}
void ZelConfigPlayerControlOverlayView::setFullscreenButton(
    std::shared_ptr<ZelMultistateButton> b) {
    fullscreenButton_ = std::move(b);
    controlsChanged();
}
void ZelConfigPlayerControlOverlayView::setProgressSlider(std::shared_ptr<ZelSlider> slider) {
    progressSlider_ = std::move(slider);
    controlsChanged();
}

// Null means that no control of this type has been set; the callers skip it.
std::shared_ptr<View> ZelConfigPlayerControlOverlayView::control(Type type) const {
    switch (type) {
    case Type::playButton:
        return playButton_;
    case Type::pauseButton:
        return pauseButton_;
    case Type::playPauseToggle:
        return playPauseToggleButton_;
    case Type::fullscreenButton:
        return fullscreenButton_;
    case Type::slider:
        return progressSlider_;
    }
    return nullptr;
}

// No value means there is nothing to place by, either for want of a configuration or of positions
// in it. That is itself a state to compare, so taking the configuration away also triggers the
// removal of old constraints.
std::optional<ZelConfigPlayerControlOverlayView::PlacementInput>
ZelConfigPlayerControlOverlayView::currentInput() const {
    auto positions = config_ ? config_->controlElementPositions() : nullptr;
    if (!positions)
        return std::nullopt;
    PlacementInput input;
    input.corners = {positions->topLeft, positions->topRight, positions->bottomLeft,
                     positions->bottomRight};
    input.middles = {positions->topMiddle, positions->middleMiddle, positions->bottomMiddle};
    input.controlsGeneration = controlsGeneration_;
    // A control added to the layer after it was set is placed then.
    for (std::size_t i = 0; i < std::size(allTypes); ++i) {
        auto view = control(allTypes[i]);
        // The raw pointer serves only for comparing identity and is not dereferenced.
        input.superviews[i] = view ? view->superview().get() : nullptr;
    }
    input.size = bounds().size;
    return input;
}

void ZelConfigPlayerControlOverlayView::layoutSubviews() {
    View::layoutSubviews();
    auto input = currentInput();
    // Layout runs often, and without this test each pass would tear down and recreate all
    // constraints.
    if (input == placedFor_)
        return;
    // The old constraints have to go before new ones are made, or a control that moved would be
    // tied to both places. The snapshot is stored before placing, so a layout pass caused by the
    // new constraints finds it up to date.
    LayoutConstraint::deactivate(placed_);
    placed_.clear();
    placedFor_ = input;
    // A present input proves that currentInput() found both the configuration and its positions,
    // so both can be dereferenced.
    if (input)
        place(*config_->controlElementPositions());
}

// The order is a priority: a control listed both top left and in the centre goes to the top left,
// as the corners come first and done blocks the second placement.
void ZelConfigPlayerControlOverlayView::place(const ZelPlayerControlsPositionConfig& positions) {
    std::vector<const View*> done;
    placeCorner(positions.topLeft, topLeft, done);
    placeCorner(positions.topRight, topRight, done);
    placeCorner(positions.bottomLeft, bottomLeft, done);
    placeCorner(positions.bottomRight, bottomRight, done);
    placeMiddle(positions.topMiddle, topMiddle, done);
    placeMiddle(positions.middleMiddle, middleMiddle, done);
    placeMiddle(positions.bottomMiddle, bottomMiddle, done);
}

std::shared_ptr<View>
ZelConfigPlayerControlOverlayView::placeable(Type type,
                                             const std::vector<const View*>& done) const {
    auto view = control(type);
    // A control outside the layer cannot be tied to its edges; one already placed stays where
    // its first position put it.
    if (!view || !view->isDescendantOf(this) || view.get() == this ||
        std::find(done.begin(), done.end(), view.get()) != done.end())
        return nullptr;
    return view;
}

// Constraints have to be made through here, since only those recorded in placed_ are deactivated
// at the next change.
void ZelConfigPlayerControlOverlayView::add(const LayoutConstraintPtr& constraint) {
    constraint->setActive(true);
    placed_.push_back(constraint);
}

// Lists run from the edge inwards, so right corners read right to left. With controls 40 wide, the
// first at the left spans 16 to 56 and the second starts at 72. In a layer 400 wide, the first at
// the right spans 344 to 384 and the second ends at 328.
void ZelConfigPlayerControlOverlayView::placeCorner(const std::optional<std::vector<Type>>& list,
                                                    int corner, std::vector<const View*>& done) {
    if (!list)
        return;
    std::shared_ptr<View> previous;
    for (Type type : *list) {
        auto view = placeable(type, done);
        // A skipped control leaves no gap: previous stays as it was, and the next control takes
        // the free place.
        if (!view)
            continue;
        // Otherwise the constraints derived from the view's frame would conflict with the ones
        // added here.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        bool left = corner == topLeft || corner == bottomLeft;
        bool top = corner == topLeft || corner == topRight;
        // Only the first control is tied to the layer's edges. The others hang on their
        // predecessor and share its bottom edge, so controls of different heights line up at the
        // bottom even in the top corners.
        if (!previous) {
            if (top)
                add(view->topAnchor().constraintEqualTo(topAnchor(), inset));
            if (left)
                add(view->leftAnchor().constraintEqualTo(leftAnchor(), inset));
            else
                add(view->rightAnchor().constraintEqualTo(rightAnchor(), -inset));
            if (!top)
                add(view->bottomAnchor().constraintEqualTo(bottomAnchor(), -inset));
        } else {
            if (left)
                add(view->leftAnchor().constraintEqualTo(previous->rightAnchor(), spacing));
            else
                add(view->rightAnchor().constraintEqualTo(previous->leftAnchor(), -spacing));
            add(view->bottomAnchor().constraintEqualTo(previous->bottomAnchor()));
        }
        done.push_back(view.get());
        previous = view;
    }
}

// All three positions are centred horizontally, but only the centre one gets a fixed width: in a
// layer 400 wide it runs from 50 to 350. At the top and bottom the control keeps the width it has
// by itself.
void ZelConfigPlayerControlOverlayView::placeMiddle(std::optional<Type> type, int position,
                                                    std::vector<const View*>& done) {
    if (!type)
        return;
    auto view = placeable(*type, done);
    if (!view)
        return;
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    add(view->centerXAnchor().constraintEqualTo(centerXAnchor()));
    std::optional<double> height, width;
    switch (position) {
    case topMiddle:
        add(view->topAnchor().constraintEqualTo(topAnchor(), inset));
        break;
    case middleMiddle:
        add(view->centerYAnchor().constraintEqualTo(centerYAnchor()));
        width = middleWidth;
        break;
    default:
        add(view->bottomAnchor().constraintEqualTo(bottomAnchor(), -inset));
        break;
    }
    if (height)
        add(view->heightAnchor().constraintEqualToConstant(*height));
    if (width)
        add(view->widthAnchor().constraintEqualToConstant(*width));
    // Recorded so that a later middle position naming the same control does not tie it a second
    // time.
    done.push_back(view.get());
}

} // namespace zel
