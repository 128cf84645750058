#pragma once

#include "zel/platform/ui/Color.hpp"
#include "zel/platform/ui/Geometry.hpp"
#include "zel/platform/ui/Layer.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"
#include "zel/platform/ui/LayoutGuide.hpp"
#include "zel/platform/ui/LayoutItem.hpp"
#include "zel/platform/ui/Touch.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform::ui {

class GestureRecognizer;
class LayoutEngine;
class ViewController;

enum class ContentMode {
    scaleToFill,
    scaleAspectFit,
    scaleAspectFill,
    redraw,
    center,
    top,
    bottom,
    left,
    right,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight
};

/// Autoresizing flags; the raw values are the platform's.
enum AutoresizingMask : unsigned {
    autoresizingNone = 0,
    flexibleLeftMargin = 1 << 0,
    flexibleWidth = 1 << 1,
    flexibleRightMargin = 1 << 2,
    flexibleTopMargin = 1 << 3,
    flexibleHeight = 1 << 4,
    flexibleBottomMargin = 1 << 5
};

enum class LayoutAxis { horizontal, vertical };

/// What an animation shows at this moment; equal to the model values when nothing animates.
struct PresentationState {
    Rect frame;
    Rect bounds;
    Point position;
    double alpha = 1;
    std::optional<Color> backgroundColor;
    AffineTransform transform;
};

/// A node of the headless view tree. Frames are real numbers in points; nothing is drawn to
/// pixels, but every geometric rule of layout, hit testing and animation is computed.
class View : public LayoutItem {
public:
    static constexpr double noIntrinsicMetric = -1;

    static std::shared_ptr<View> create(const Rect& frame = {}) {
        return std::shared_ptr<View>(new View(frame));
    }
    /// Makes any view subclass whose constructor is reachable.
    template <class T, class... Args> static std::shared_ptr<T> make(Args&&... args) {
        return std::shared_ptr<T>(new T(std::forward<Args>(args)...));
    }

    ~View() override;

    std::shared_ptr<View> shared() { return std::static_pointer_cast<View>(shared_from_this()); }

    // Geometry. The frame is derived from center, bounds and transform.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(const Point& center);
    AffineTransform transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);

    // Appearance.
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    /// The own tint, else the superview's, else the default blue.
    Color tintColor() const;
    void setTintColor(std::optional<Color> color);
    bool hasOwnTintColor() const { return tintColor_.has_value(); }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) {
        clipsToBounds_ = clips;
        noteAppearanceChange();
    }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    double contentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(double scale) { contentScaleFactor_ = scale; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    Layer& layer() { return layer_; }
    const Layer& layer() const { return layer_; }
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    std::string accessibilityIdentifier;
    int tag = 0;

    // The tree; subviews are in stacking order, the last one on top.
    std::shared_ptr<View> superview() const;
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubviewAt(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void removeFromSuperview();
    bool isDescendantOf(const View* view) const;
    /// The topmost ancestor (this view when it has no superview).
    View* root();
    /// Called after the view moved to a new superview (null when removed).
    virtual void didMoveToSuperview() {}

    // Layout.
    virtual void layoutSubviews();
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    /// Solves pending constraints and runs every pending `layoutSubviews` in this subtree now.
    void layoutIfNeeded();
    virtual Size intrinsicContentSize() const { return {noIntrinsicMetric, noIntrinsicMetric}; }
    /// For views whose height follows their width (wrapping text); the default ignores it.
    virtual Size intrinsicContentSizeForWidth(double /*width*/) const {
        return intrinsicContentSize();
    }
    virtual bool hasWidthDependentHeight() const { return false; }
    void invalidateIntrinsicContentSize();
    int contentHuggingPriority(LayoutAxis axis) const;
    void setContentHuggingPriority(int priority, LayoutAxis axis);
    int contentCompressionResistancePriority(LayoutAxis axis) const;
    void setContentCompressionResistancePriority(int priority, LayoutAxis axis);
    /// Active constraints installed on this view.
    const std::vector<LayoutConstraintPtr>& constraints() const { return constraints_; }
    void addConstraint(const LayoutConstraintPtr& constraint) { constraint->setActive(true); }
    void removeConstraint(const LayoutConstraintPtr& constraint) { constraint->setActive(false); }
    /// Constraints that mention this view, wherever they are installed (for tests and logs).
    std::vector<LayoutConstraintPtr> constraintsAffectingLayout() const;

    // Guides.
    void addLayoutGuide(const std::shared_ptr<LayoutGuide>& guide);
    void removeLayoutGuide(const std::shared_ptr<LayoutGuide>& guide);
    const std::vector<std::shared_ptr<LayoutGuide>>& layoutGuides() const { return guides_; }
    std::shared_ptr<LayoutGuide> safeAreaLayoutGuide();
    std::shared_ptr<LayoutGuide> layoutMarginsGuide();
    /// The view's own insets, or the part of its superview's insets that overlaps it when
    /// that is larger, edge by edge: a window's insets reach every view beneath them.
    EdgeInsets safeAreaInsets() const;
    /// Sets the view's own insets (a window's, from the screen's shape).
    void setSafeAreaInsets(const EdgeInsets& insets);
    EdgeInsets layoutMargins() const { return layoutMargins_; }
    void setLayoutMargins(const EdgeInsets& margins);

    // Coordinates. A null view stands for the root's coordinate space (the screen).
    Point convertTo(Point point, const View* view) const;
    Point convertFrom(Point point, const View* view) const;
    Rect convertTo(const Rect& rect, const View* view) const;
    Rect convertFrom(const Rect& rect, const View* view) const;
    /// Screen points are those the root's frame is given in (a window's frame).
    Point convertToScreen(Point point) const;
    Point convertFromScreen(Point point) const;

    // Touches.
    /// The deepest visible, interactive view under `point` (in this view's coordinates).
    virtual std::shared_ptr<View> hitTest(Point point);
    virtual bool pointInside(Point point) const;
    /// By default touches travel up to the superview, as the responder chain does.
    virtual void touchesBegan(const TouchList& touches);
    virtual void touchesMoved(const TouchList& touches);
    virtual void touchesEnded(const TouchList& touches);
    virtual void touchesCancelled(const TouchList& touches);
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return recognizers_;
    }

    // Drawing.
    virtual void draw(const Rect& /*rect*/) {}
    void setNeedsDisplay() {
        needsDisplay_ = true;
        noteAppearanceChange();
    }
    bool needsDisplay() const { return needsDisplay_; }
    /// Calls `draw` on every visible view of this subtree that asked for it.
    void displayIfNeeded();
    /// Counts the changes that may alter how any tree looks: geometry, appearance, the tree
    /// itself, control states, pending layout or display, animations started. A presenter that
    /// draws on screen compares it with the count it drew last, so it draws only after a change.
    /// Fields set directly (a layer's border, a slider's tints) are not counted: they are set
    /// while a view is built, before it is placed in a tree, which counts.
    static std::uint64_t appearanceChangeCount();
    /// Views whose look depends on state of their own count its changes here.
    static void noteAppearanceChange();

    // Animation.
    static void animate(double duration, std::function<void()> animations,
                        std::function<void(bool finished)> completion = {});
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    /// Values as shown now, between the model values of a running animation.
    PresentationState presentation() const;
    bool hasRunningAnimations() const;

    /// A name for logs: the type and, when set, the accessibility identifier.
    virtual std::string typeName() const { return "View"; }
    View* layoutParent() const override { return superview_; }
    std::string layoutDescription() const override;

protected:
    explicit View(const Rect& frame = {});

private:
    friend class LayoutConstraint;
    friend class LayoutEngine;
    friend class ViewAnimator;
    friend class Layer;
    friend class ViewController;

    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void detachConstraintsLeaving(View* subtree);
    void applyAutoresizing(Size oldSize, Size newSize);
    void boundsSizeChanged(Size oldSize);
    LayoutEngine& engine();
    void constraintsChanged();
    void scheduleDeferredLayout();
    bool layoutPass();
    Point toSuperview(Point p) const;
    Point fromSuperview(Point p) const;
    void recordAnimation(int property, const PresentationState& before);
    void updateGuideFrames();

    View* superview_ = nullptr;
    /// The controller whose root view this is; told around each layout of it.
    ViewController* controller_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    Point center_;
    Rect bounds_;
    AffineTransform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    std::optional<Color> backgroundColor_;
    std::optional<Color> tintColor_;
    bool clipsToBounds_ = false;
    ContentMode contentMode_ = ContentMode::scaleToFill;
    double contentScaleFactor_ = 1;
    bool userInteractionEnabled_ = true;
    unsigned autoresizingMask_ = autoresizingNone;
    bool translatesMask_ = true;
    Layer layer_;
    bool needsLayout_ = true;
    bool needsDisplay_ = true;
    bool layoutScheduled_ = false;
    int hugging_[2] = {LayoutPriority::defaultLow, LayoutPriority::defaultLow};
    int compression_[2] = {LayoutPriority::defaultHigh, LayoutPriority::defaultHigh};
    EdgeInsets safeAreaInsets_;
    EdgeInsets layoutMargins_{8, 8, 8, 8};
    std::vector<LayoutConstraintPtr> constraints_;
    std::vector<std::shared_ptr<LayoutGuide>> guides_;
    std::shared_ptr<LayoutGuide> safeAreaGuide_;
    std::shared_ptr<LayoutGuide> marginsGuide_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::unique_ptr<LayoutEngine> engine_;
    struct Animations;
    std::unique_ptr<Animations> animations_;
};

using ViewPtr = std::shared_ptr<View>;

} // namespace zel::platform::ui
