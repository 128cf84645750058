/*
 * Implements the view tree: geometry, appearance, layout, coordinate conversion, touches and
 * drawing. Parents share ownership of their subviews, and a subview points back with a raw pointer
 * that must be cleared when they part. Geometry setters take the presentation before the change
 * and hand it to recordAnimation() after it. Layout requests set a flag and post one pass from the
 * root, which solves dirty constraints, lays out from parent to child and then draws. The layout
 * engine lives at the root of a tree and is shared by all its views.
 */
#include "zel/platform/ui/View.hpp"

#include "LayoutEngine.hpp"
#include "ViewAnimations.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ui/GestureRecognizer.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zel::platform::ui {

View::View(const Rect& frame)
    : center_(frame.center()), bounds_({0, 0}, frame.size), layer_(*this),
      animations_(std::make_unique<Animations>()) {}

// Subviews, guides and recognizers may outlive the view, so their pointers back to it are cleared.
View::~View() {
    for (auto& sub : subviews_)
        sub->superview_ = nullptr;
    for (auto& guide : guides_)
        guide->owner_ = nullptr;
    for (auto& r : recognizers_)
        r->view_.reset();
}

std::shared_ptr<View> View::superview() const {
    return superview_ ? superview_->shared() : nullptr;
}

std::string View::layoutDescription() const {
    std::string name = typeName();
    if (!accessibilityIdentifier.empty())
        name += "(" + accessibilityIdentifier + ")";
    return name;
}

// ---- geometry

Rect View::frame() const {
    // The frame is not stored but derived as the box around the transformed bounds. A 100 by 40
    // view centred at (50, 50) and turned by 90 degrees has the frame (30, 0, 40, 100).
    Rect local{-bounds_.width() / 2, -bounds_.height() / 2, bounds_.width(), bounds_.height()};
    return transform_.boundingBox(local).offsetBy(center_.x, center_.y);
}

void View::setFrame(const Rect& frame) {
    appearanceDidChange();
    auto before = presentation();
    Size oldSize = bounds_.size;
    Size size = frame.size;
    if (!transform_.isIdentity()) {
        // Keep the bounding box: solve |a|w + |c|h = W, |b|w + |d|h = H.
        double a = std::fabs(transform_.a), b = std::fabs(transform_.b),
               c = std::fabs(transform_.c), d = std::fabs(transform_.d);
        double det = a * d - b * c;
        // Turned by 90 degrees, a and d are 0, b and c are 1 and det is -1, so a frame of 40 by
        // 100 gives bounds of 100 by 40. At 45 degrees det is 0 and many sizes share one box, so
        // the old size stays.
        if (std::fabs(det) > 1e-9)
            size = {(d * frame.width() - c * frame.height()) / det,
                    (a * frame.height() - b * frame.width()) / det};
        else
            size = bounds_.size;
    }
    center_ = frame.center();
    bounds_.size = size;
    // Needs the new size already in bounds_, since it compares against it and resizes the subviews
    // by the difference.
    boundsSizeChanged(oldSize);
    // While the mask stands in for constraints, the frame is input to the engine, which must then
    // solve again.
    if (translatesMask_)
        constraintsChanged();
    recordAnimation(Animations::geometry, before);
}

void View::setBounds(const Rect& bounds) {
    if (bounds == bounds_)
        return;
    appearanceDidChange();
    auto before = presentation();
    Size oldSize = bounds_.size;
    bounds_ = bounds;
    boundsSizeChanged(oldSize);
    if (translatesMask_)
        constraintsChanged();
    recordAnimation(Animations::geometry, before);
}

void View::setCenter(const Point& center) {
    if (center == center_)
        return;
    appearanceDidChange();
    auto before = presentation();
    center_ = center;
    if (translatesMask_)
        constraintsChanged();
    recordAnimation(Animations::geometry, before);
}

void View::setTransform(const AffineTransform& transform) {
    appearanceDidChange();
    auto before = presentation();
    transform_ = transform;
    recordAnimation(Animations::transform, before);
}

// A change of origin alone stops here, so scrolling the bounds does not resize subviews.
void View::boundsSizeChanged(Size oldSize) {
    if (oldSize == bounds_.size)
        return;
    applyAutoresizing(oldSize, bounds_.size);
    updateGuideFrames();
    setNeedsLayout();
    if (contentMode_ == ContentMode::redraw)
        setNeedsDisplay();
}

void View::applyAutoresizing(Size oldSize, Size newSize) {
    // Each flexible part takes a share of the change in proportion to its current size.
    auto resize = [](double& lead, double& size, double& trail, bool fl, bool fs, bool ft,
                     double delta) {
        double sum = (fl ? lead : 0) + (fs ? size : 0) + (ft ? trail : 0);
        int count = int(fl) + int(fs) + int(ft);
        if (count == 0)
            return;
        // With left 20, width 50 and right 30 growing from 100 to 140, and only width and right
        // flexible, the sum is 80: width gains 25, right gains 15 and left stays. If the flexible
        // parts sum to nothing, they split the change equally.
        auto share = [&](bool flexible, double part) {
            if (!flexible)
                return 0.0;
            return sum > 0 ? delta * part / sum : delta / count;
        };
        double dl = share(fl, lead), ds = share(fs, size), dt = share(ft, trail);
        lead += dl;
        size += ds;
        trail += dt;
    };
    for (const auto& sub : subviews_) {
        unsigned m = sub->autoresizingMask_;
        if (!sub->translatesMask_ || m == autoresizingNone)
            continue;
        Rect f = sub->frame();
        double left = f.minX(), width = f.width(), right = oldSize.width - f.maxX();
        double top = f.minY(), height = f.height(), bottom = oldSize.height - f.maxY();
        resize(left, width, right, m & flexibleLeftMargin, m & flexibleWidth,
               m & flexibleRightMargin, newSize.width - oldSize.width);
        resize(top, height, bottom, m & flexibleTopMargin, m & flexibleHeight,
               m & flexibleBottomMargin, newSize.height - oldSize.height);
        // setFrame() passes the change on to the subview's own subviews through
        // boundsSizeChanged().
        sub->setFrame({left, top, width, height});
    }
}

// ---- appearance

void View::setAlpha(double alpha) {
    appearanceDidChange();
    alpha = std::clamp(alpha, 0.0, 1.0);
    auto before = presentation();
    alpha_ = alpha;
    recordAnimation(Animations::alpha, before);
    // Seen before or after: either way the picture changes.
    appearanceDidChange();
}

void View::setHidden(bool hidden) {
    if (hidden == hidden_)
        return;
    // Seen before or after: either way the picture changes.
    appearanceDidChange();
    hidden_ = hidden;
    appearanceDidChange();
    // A stack view rearranges when one of its views hides or shows.
    if (superview_)
        superview_->setNeedsLayout();
}

void View::setBackgroundColor(std::optional<Color> color) {
    appearanceDidChange();
    auto before = presentation();
    backgroundColor_ = color;
    recordAnimation(Animations::background, before);
}

Color View::tintColor() const {
    // The nearest view with a colour of its own wins, starting with this one.
    for (const View* v = this; v; v = v->superview_)
        if (v->tintColor_)
            return *v->tintColor_;
    return Color::systemBlue();
}

void View::setTintColor(std::optional<Color> color) {
    tintColor_ = color;
    setNeedsDisplay();
}

void View::setContentMode(ContentMode mode) {
    appearanceDidChange();
    contentMode_ = mode;
    setNeedsLayout();
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    if (translates == translatesMask_)
        return;
    translatesMask_ = translates;
    constraintsChanged();
}

// ---- tree

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubview(view, subviews_.size());
}

void View::insertSubviewAt(const std::shared_ptr<View>& view, std::size_t index) {
    insertSubview(view, index);
}

// Without the sibling among the subviews, the view goes on top.
void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& s) { return s.get() == sibling; });
    if (it == subviews_.end())
        return addSubview(view);
    std::size_t index = std::size_t(it - subviews_.begin()) + 1;
    // insertSubview() takes the view out before it inserts, which shifts later siblings down by
    // one. Moving A above C in [A, B, C] gives index 3, corrected to 2, and the result is [B, C,
    // A].
    if (view->superview_ == this && std::find(subviews_.begin(), subviews_.end(), view) < it)
        --index;
    insertSubview(view, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& s) { return s.get() == sibling; });
    // Without the sibling, the view goes to the very back.
    if (it == subviews_.end())
        return insertSubview(view, 0);
    std::size_t index = std::size_t(it - subviews_.begin());
    if (view->superview_ == this && std::find(subviews_.begin(), subviews_.end(), view) < it)
        --index;
    insertSubview(view, index);
}

// The last subview is the front one: it is displayed last and hit-tested first.
void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](const auto& s) { return s.get() == view; });
    if (it == subviews_.end())
        return;
    appearanceDidChange();
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    // Adding a view to itself or to one of its descendants would close a loop, and every walk up
    // the tree would then run forever.
    if (!view || view.get() == this || isDescendantOf(view.get()))
        return;
    appearanceDidChange();
    // Holds the view while its old parent lets go of what may be the last reference.
    auto keep = view;
    if (view->superview_ == this) {
        subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
    } else if (view->superview_) {
        view->removeFromSuperview();
    }
    // Taking the view out of this list may have left it shorter than the index.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), view);
    // A mere change of order within the same parent needs no new layout and no
    // didMoveToSuperview().
    bool moved = view->superview_ != this;
    view->superview_ = this;
    if (moved) {
        bool hadEngine = view->engine_ != nullptr;
        // The view may have been the root of its own tree with its own engine. Now the engine of
        // the new root takes over, and it must be marked dirty if either side uses constraints.
        view->engine_.reset();
        View* r = root();
        if (hadEngine || !view->constraints_.empty() || r->engine_)
            constraintsChanged();
        view->setNeedsLayout();
        setNeedsLayout();
        view->didMoveToSuperview();
    }
}

void View::removeFromSuperview() {
    // Must come first, because once detached the view no longer counts as on screen.
    appearanceDidChange();
    View* parent = superview_;
    if (!parent)
        return;
    auto keep = shared();
    // Constraints held by the parent or above that reach into the subtree are switched off, while
    // those held inside it leave with the view.
    parent->detachConstraintsLeaving(this);
    auto& list = parent->subviews_;
    list.erase(std::find(list.begin(), list.end(), keep));
    superview_ = nullptr;
    if (parent->root()->engine_)
        parent->constraintsChanged();
    parent->setNeedsLayout();
    didMoveToSuperview();
}

void View::detachConstraintsLeaving(View* subtree) {
    auto inside = [subtree](const std::shared_ptr<LayoutItem>& item) {
        if (!item)
            return false;
        View* v = dynamic_cast<View*>(item.get());
        // A guide counts as inside when the view that owns it is.
        if (!v)
            if (auto* guide = dynamic_cast<LayoutGuide*>(item.get()))
                v = guide->owningView();
        return v && (v == subtree || v->isDescendantOf(subtree));
    };
    for (View* a = this; a; a = a->superview_) {
        // Walks a copy, so that deactivating a constraint may change the view's own list.
        auto list = a->constraints_;
        for (const auto& c : list) {
            // Installed outside the subtree, so it relates an inside item to an outside one.
            if (inside(c->firstItem()) || inside(c->secondItem()))
                c->setActive(false);
        }
    }
}

// A view counts as its own descendant.
bool View::isDescendantOf(const View* view) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

View* View::root() {
    View* v = this;
    while (v->superview_)
        v = v->superview_;
    return v;
}

// ---- layout

LayoutEngine& View::engine() {
    // Created at the root on first need, so a tree that never asks for it has no engine.
    View* r = root();
    if (!r->engine_)
        r->engine_ = std::make_unique<LayoutEngine>(*r);
    return *r->engine_;
}

void View::constraintsChanged() {
    engine().markDirty();
    setNeedsLayout();
}

void View::setNeedsLayout() {
    appearanceDidChange();
    needsLayout_ = true;
    root()->scheduleDeferredLayout();
}

void View::scheduleDeferredLayout() {
    if (layoutScheduled_)
        return;
    std::weak_ptr<LayoutItem> weak = weak_from_this();
    // Nothing owns the view yet, as during construction. The flag stays off so that a later
    // request can still post the pass.
    if (weak.expired())
        return;
    layoutScheduled_ = true;
    // The platform lays out and draws once at the end of the run-loop turn.
    RunLoop::main()->post([weak] {
        auto item = weak.lock();
        if (!item)
            return;
        auto view = std::static_pointer_cast<View>(item);
        // Cleared before the work, so that a request made during layout or drawing posts a new
        // pass.
        view->layoutScheduled_ = false;
        view->layoutIfNeeded();
        view->displayIfNeeded();
    });
}

// Usually the engine is solved before this is reached; this catches constraints changed during the
// pass, for example by the controller's viewWillLayoutSubviews().
void View::layoutSubviews() {
    View* r = root();
    if (r->engine_ && r->engine_->isDirty())
        r->engine_->solve();
}

void View::layoutIfNeeded() {
    auto keep = shared();
    // Laying out one view can invalidate another, so rounds repeat until one finds nothing to do.
    // The cap ends the loop when views keep invalidating each other.
    for (int i = 0; i < 16; ++i) {
        bool worked = false;
        View* r = root();
        if (r->engine_ && r->engine_->isDirty()) {
            r->engine_->solve();
            worked = true;
        }
        if (layoutPass())
            worked = true;
        if (!worked)
            break;
    }
}

bool View::layoutPass() {
    bool worked = false;
    if (needsLayout_) {
        // Cleared before the callbacks, so a request they make is kept for the next round.
        needsLayout_ = false;
        if (controller_)
            controller_->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller_)
            controller_->viewDidLayoutSubviews();
        worked = true;
    }
    // Callbacks may add or remove subviews, so the pass walks a copy and skips those that have
    // left.
    auto subs = subviews_;
    for (const auto& s : subs)
        if (s->superview_ == this)
            worked = s->layoutPass() || worked;
    return worked;
}

void View::invalidateIntrinsicContentSize() {
    View* r = root();
    // Views placed only by frames do not bring an engine into being here.
    if (r->engine_ || !translatesMask_)
        engine().markDirty();
    setNeedsLayout();
    if (superview_)
        superview_->setNeedsLayout();
}

int View::contentHuggingPriority(LayoutAxis axis) const {
    return hugging_[int(axis)];
}
void View::setContentHuggingPriority(int priority, LayoutAxis axis) {
    hugging_[int(axis)] = priority;
    invalidateIntrinsicContentSize();
}
int View::contentCompressionResistancePriority(LayoutAxis axis) const {
    return compression_[int(axis)];
}
void View::setContentCompressionResistancePriority(int priority, LayoutAxis axis) {
    compression_[int(axis)] = priority;
    invalidateIntrinsicContentSize();
}

// Looks in this view's own list and those of its ancestors, and keeps the constraints that name
// this view itself, not its guides.
std::vector<LayoutConstraintPtr> View::constraintsAffectingLayout() const {
    std::vector<LayoutConstraintPtr> out;
    for (const View* a = this; a; a = a->superview_)
        for (const auto& c : a->constraints_)
            if (c->firstItem().get() == this || c->secondItem().get() == this)
                out.push_back(c);
    return out;
}

// ---- guides

void View::addLayoutGuide(const std::shared_ptr<LayoutGuide>& guide) {
    if (guide->owner_ == this)
        return;
    // A guide has one owner at a time, and leaving the old one switches off the constraints that
    // use it.
    if (guide->owner_)
        guide->owner_->removeLayoutGuide(guide);
    guide->owner_ = this;
    guides_.push_back(guide);
}

void View::removeLayoutGuide(const std::shared_ptr<LayoutGuide>& guide) {
    auto it = std::find(guides_.begin(), guides_.end(), guide);
    if (it == guides_.end())
        return;
    std::function<void(View&)> detach = [&](View& v) {
        auto list = v.constraints_;
        for (const auto& c : list)
            if (c->firstItem() == guide || c->secondItem() == guide)
                c->setActive(false);
        for (const auto& s : v.subviews_)
            detach(*s);
    };
    // Starting again from each ancestor up to the root covers the whole tree, so a constraint on
    // the guide is found wherever it is installed.
    for (View* a = this; a; a = a->superview_)
        detach(*a);
    guides_.erase(it);
    guide->owner_ = nullptr;
    constraintsChanged();
}

std::shared_ptr<LayoutGuide> View::safeAreaLayoutGuide() {
    if (!safeAreaGuide_) {
        safeAreaGuide_.reset(new LayoutGuide(LayoutGuide::Kind::safeArea));
        addLayoutGuide(safeAreaGuide_);
        // Gives the new guide its frame at once, without waiting for a layout.
        updateGuideFrames();
    }
    return safeAreaGuide_;
}

std::shared_ptr<LayoutGuide> View::layoutMarginsGuide() {
    if (!marginsGuide_) {
        marginsGuide_.reset(new LayoutGuide(LayoutGuide::Kind::layoutMargins));
        addLayoutGuide(marginsGuide_);
        updateGuideFrames();
    }
    return marginsGuide_;
}

EdgeInsets View::safeAreaInsets() const {
    EdgeInsets own = safeAreaInsets_;
    if (!superview_)
        return own;
    // The superview's safe area is brought into this view's space, and what it cuts off each edge
    // is inherited. Under a top inset of 50, a subview at y 30 inherits 20, and one at y 60
    // inherits 0.
    Rect safe = superview_->bounds_.inset(superview_->safeAreaInsets());
    Rect inner = convertFrom(safe, superview_);
    EdgeInsets inherited{
        std::max(0.0, inner.minY() - bounds_.minY()), std::max(0.0, inner.minX() - bounds_.minX()),
        std::max(0.0, bounds_.maxY() - inner.maxY()), std::max(0.0, bounds_.maxX() - inner.maxX())};
    auto clampTo = [](double v, double limit) {
        // An inset cannot exceed the view's size, and rounding to a millionth drops the noise of
        // the conversion.
        return std::round(std::min(v, std::max(0.0, limit)) * 1e6) / 1e6;
    };
    return {std::max(own.top, clampTo(inherited.top, bounds_.height())),
            std::max(own.left, clampTo(inherited.left, bounds_.width())),
            std::max(own.bottom, clampTo(inherited.bottom, bounds_.height())),
            std::max(own.right, clampTo(inherited.right, bounds_.width()))};
}

void View::updateGuideFrames() {
    if (safeAreaGuide_)
        safeAreaGuide_->layoutFrame_ = bounds_.inset(safeAreaInsets());
    if (marginsGuide_)
        marginsGuide_->layoutFrame_ = bounds_.inset(layoutMargins_);
}

void View::setSafeAreaInsets(const EdgeInsets& insets) {
    if (insets == safeAreaInsets_)
        return;
    appearanceDidChange();
    safeAreaInsets_ = insets;
    updateGuideFrames();
    // Guides further down the tree may follow these insets.
    constraintsChanged();
}

void View::setLayoutMargins(const EdgeInsets& margins) {
    if (margins == layoutMargins_)
        return;
    layoutMargins_ = margins;
    updateGuideFrames();
    if (marginsGuide_)
        constraintsChanged();
}

// ---- coordinates

Point View::toSuperview(Point p) const {
    // Points are taken relative to the middle of the bounds, as the transform acts around the
    // centre. With bounds at (0, 100), 200 by 200, centred at (100, 100) and no transform, the
    // point (10, 110) lands at (10, 10) in the superview.
    Point q{p.x - bounds_.origin.x - bounds_.width() / 2,
            p.y - bounds_.origin.y - bounds_.height() / 2};
    q = transform_.apply(q);
    return {q.x + center_.x, q.y + center_.y};
}

Point View::fromSuperview(Point p) const {
    Point q = transform_.inverted().apply({p.x - center_.x, p.y - center_.y});
    return {q.x + bounds_.width() / 2 + bounds_.origin.x,
            q.y + bounds_.height() / 2 + bounds_.origin.y};
}

// Climbs to the root and then descends to the target. A null view means the root's own
// coordinates, not the screen's.
Point View::convertTo(Point point, const View* view) const {
    const View* v = this;
    while (v->superview_) {
        point = v->toSuperview(point);
        v = v->superview_;
    }
    if (!view || view == v)
        return point;
    // Other trees meet in screen space.
    Point screen = v->toSuperview(point);
    std::vector<const View*> chain;
    for (const View* a = view; a; a = a->superview_)
        chain.push_back(a);
    bool sameRoot = chain.back() == v;
    // Within one tree the point is already in root space. A foreign root has to take it from the
    // screen first.
    Point p = sameRoot ? point : chain.back()->fromSuperview(screen);
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
        p = (*it)->fromSuperview(p);
    return p;
}

Point View::convertFrom(Point point, const View* view) const {
    if (!view) {
        const View* r = this;
        while (r->superview_)
            r = r->superview_;
        return r->convertTo(point, this);
    }
    return view->convertTo(point, this);
}

// Converts all four corners and returns the box around them, so under a rotation the result can be
// larger than the rectangle itself.
Rect View::convertTo(const Rect& rect, const View* view) const {
    Point c[] = {convertTo(rect.origin, view), convertTo(Point{rect.maxX(), rect.minY()}, view),
                 convertTo(Point{rect.minX(), rect.maxY()}, view),
                 convertTo(Point{rect.maxX(), rect.maxY()}, view)};
    double x0 = c[0].x, x1 = x0, y0 = c[0].y, y1 = y0;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect View::convertFrom(const Rect& rect, const View* view) const {
    if (!view) {
        const View* r = this;
        while (r->superview_)
            r = r->superview_;
        return r->convertTo(rect, this);
    }
    return view->convertTo(rect, this);
}

Point View::convertToScreen(Point point) const {
    const View* v = this;
    for (; v->superview_; v = v->superview_)
        point = v->toSuperview(point);
    // Includes the root's own step out to the screen, which convertTo() with a null view leaves
    // off.
    return v->toSuperview(point);
}

Point View::convertFromScreen(Point point) const {
    const View* r = this;
    while (r->superview_)
        r = r->superview_;
    return convertFrom(r->fromSuperview(point), r);
}

// ---- touches

std::shared_ptr<View> View::hitTest(Point point) {
    // Subviews are tried only if the point is inside this view, so parts that stick out of their
    // parent cannot be hit unless pointInside() is widened.
    if (hidden_ || !userInteractionEnabled_ || alpha_ <= 0.01 || !pointInside(point))
        return nullptr;
    auto subs = subviews_;
    // Goes from front to back, so the topmost of overlapping subviews gets the touch.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto hit = (*it)->hitTest((*it)->fromSuperview(point)))
            return hit;
    return shared();
}

bool View::pointInside(Point point) const {
    return bounds_.contains(point);
}

// By default all four touch callbacks go up to the superview until a view overrides them.
void View::touchesBegan(const TouchList& touches) {
    if (superview_)
        superview_->touchesBegan(touches);
}
void View::touchesMoved(const TouchList& touches) {
    if (superview_)
        superview_->touchesMoved(touches);
}
void View::touchesEnded(const TouchList& touches) {
    if (superview_)
        superview_->touchesEnded(touches);
}
void View::touchesCancelled(const TouchList& touches) {
    if (superview_)
        superview_->touchesCancelled(touches);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    // A recognizer belongs to one view, so it leaves the old one first. Adding it again to the
    // same view changes nothing, not even its state.
    if (auto old = recognizer->view(); old && old.get() != this)
        old->removeGestureRecognizer(recognizer);
    if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end())
        return;
    recognizers_.push_back(recognizer);
    recognizer->view_ = shared();
    recognizer->reset();
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end())
        return;
    recognizers_.erase(it);
    recognizer->view_.reset();
    recognizer->reset();
}

// ---- drawing

namespace {
// Views live on the main loop, but a presenter may read the count from a render thread.
std::atomic<std::uint64_t> appearanceChanges{0};
} // namespace

std::uint64_t View::appearanceChangeCount() {
    // Relaxed order is enough for a bare count, but it does not make other view data visible to
    // the reading thread.
    return appearanceChanges.load(std::memory_order_relaxed);
}

void View::noteAppearanceChange() {
    appearanceChanges.fetch_add(1, std::memory_order_relaxed);
}

// True only if neither the view nor an ancestor is hidden or fully transparent and the tree ends
// in a Window.
bool View::isOnScreen() const {
    for (const View* v = this; v; v = v->superview_) {
        if (v->hidden_ || v->alpha_ <= 0)
            return false;
        if (!v->superview_)
            return dynamic_cast<const Window*>(v) != nullptr;
    }
    return false;
}

void View::appearanceDidChange() {
    if (isOnScreen())
        noteAppearanceChange();
}

void View::displayIfNeeded() {
    // Returns with needsDisplay_ still set here and below, so a hidden view draws once it is shown
    // and displayed again.
    if (hidden_)
        return;
    if (needsDisplay_) {
        // Cleared first, so that draw() can ask for another drawing.
        needsDisplay_ = false;
        draw(bounds_);
    }
    auto subs = subviews_;
    for (const auto& s : subs)
        s->displayIfNeeded();
}

} // namespace zel::platform::ui
