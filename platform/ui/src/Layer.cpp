/*
 * Gives a view a layer whose geometry is the view's own: position and bounds are read from and
 * written to the view. Running animations are kept by key and leave that geometry alone; the
 * presented functions take a base value and blend it by elapsed time. An animation ends through
 * its timer and finish, or early through removeAnimation, and its completion is told which.
 */
#include "zel/platform/ui/Layer.hpp"

#include "ViewAnimations.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ui/View.hpp"

namespace zel::platform::ui {

namespace {

// Progress from 0 to 1: an animation of 2 seconds started at 10 gives 0.25 at 10.5, before easing.
// A zero duration counts as finished, which also avoids dividing by it.
double layerProgress(double start, const LayerAnimationGroup& group) {
    if (group.duration <= 0)
        return 1;
    double t = std::clamp((RunLoop::main()->now() - start) / group.duration, 0.0, 1.0);
    return group.timing == LayerAnimationGroup::Timing::easeInEaseOut ? easeInOut(t) : t;
}

} // namespace

bool Layer::masksToBounds() const {
    return view_.clipsToBounds();
}
void Layer::setMasksToBounds(bool masks) {
    view_.setClipsToBounds(masks);
}
Point Layer::position() const {
    return view_.center();
}
void Layer::setPosition(Point position) {
    view_.setCenter(position);
}
Rect Layer::bounds() const {
    return view_.bounds();
}
void Layer::setBounds(const Rect& bounds) {
    view_.setBounds(bounds);
}

void Layer::addAnimation(LayerAnimationGroup group, const std::string& key) {
    view_.appearanceDidChange();
    removeAnimation(key);
    // The timer of a replaced animation still fires; its older serial keeps it from ending the new
    // one under the same key.
    auto serial = ++serial_;
    double duration = group.duration;
    animations_[key] = Running{std::move(group), RunLoop::main()->now(), serial};
    // The timer does not keep the view alive and does nothing once the view is gone.
    std::weak_ptr<LayoutItem> weak = view_.weak_from_this();
    RunLoop::main()->postAfter(duration, [weak, key, serial] {
        if (auto item = weak.lock())
            std::static_pointer_cast<View>(item)->layer().finish(key, serial, true);
    });
}

void Layer::removeAnimation(const std::string& key) {
    auto found = animations_.find(key);
    if (found == animations_.end())
        return;
    auto completion = std::move(found->second.group.completion);
    animations_.erase(found);
    // Posted rather than called, so that a completion which adds or removes animations cannot run
    // in the middle of addAnimation or the loop in removeAllAnimations.
    if (completion)
        RunLoop::main()->post([completion] { completion(false); });
}

void Layer::removeAllAnimations() {
    while (!animations_.empty())
        removeAnimation(animations_.begin()->first);
}

void Layer::finish(const std::string& key, std::uint64_t serial, bool finished) {
    auto found = animations_.find(key);
    if (found == animations_.end() || found->second.serial != serial)
        return;
    auto completion = std::move(found->second.group.completion);
    // Erased before the completion runs, so the completion may add an animation under the same
    // key.
    animations_.erase(found);
    if (completion)
        completion(finished);
}

bool Layer::hasRunningAnimations() const {
    return !animations_.empty();
}

Point Layer::presentedPosition(Point base) const {
    for (const auto& [key, r] : animations_) {
        if (!r.group.positionTo)
            continue;
        double t = layerProgress(r.start, r.group);
        // Animations apply in key order, and one without a start begins where those before it left
        // the position.
        Point from = r.group.positionFrom.value_or(base);
        base = {lerp(from.x, r.group.positionTo->x, t), lerp(from.y, r.group.positionTo->y, t)};
    }
    return base;
}

Rect Layer::presentedBounds(const Rect& base) const {
    Rect out = base;
    for (const auto& [key, r] : animations_) {
        if (!r.group.boundsTo)
            continue;
        double t = layerProgress(r.start, r.group);
        // Unlike for positions, a missing start falls back to the unanimated base, so of several
        // bounds animations the last key decides alone.
        Rect from = r.group.boundsFrom.value_or(base);
        const Rect& to = *r.group.boundsTo;
        out = {lerp(from.minX(), to.minX(), t), lerp(from.minY(), to.minY(), t),
               lerp(from.width(), to.width(), t), lerp(from.height(), to.height(), t)};
    }
    return out;
}

Point Layer::presentationPosition() const {
    return view_.presentation().position;
}
Rect Layer::presentationBounds() const {
    return view_.presentation().bounds;
}

} // namespace zel::platform::ui
