/*
 * Animates view properties by computing in-between values on demand instead of stepping them.
 * View::animate publishes a context while its block runs, and recordAnimation, given the state
 * before a change, stores that old value with a start time. presentation() then blends from it to
 * the view's current value by the main loop's clock. Tasks posted to the same loop finish each
 * group, early when a later change takes over a property that is still running.
 */
#include "ViewAnimations.hpp"
#include "zel/platform/RunLoop.hpp"

#include <array>
#include <cmath>

namespace zel::platform::ui {

namespace {

struct AnimationContext {
    double duration = 0;
    std::shared_ptr<AnimationGroup> group;
};

// Points into the stack frame of View::animate while its block runs. Null means changes apply at
// once, which also holds inside a block with zero duration or with animations disabled.
AnimationContext* currentContext = nullptr;
bool animationsEnabled = true;

double now() {
    return RunLoop::main()->now();
}

// A start of 10 and duration of 0.4 give 0.25 at time 10.1. The early return avoids dividing by
// zero.
double progress(double start, double duration, double at) {
    if (duration <= 0)
        return 1;
    return std::clamp((at - start) / duration, 0.0, 1.0);
}

Color lerpColor(const std::optional<Color>& from, const std::optional<Color>& to, double t) {
    Color a = from.value_or(Color::clear()), b = to.value_or(Color::clear());
    return Color::lerp(a, b, t);
}

AffineTransform lerpTransform(const AffineTransform& from, const AffineTransform& to, double t) {
    // Splits the matrix into rotation, two scales and translation, so a turning view keeps its
    // size midway, which blending raw entries would not do. The determinant carries a flip into
    // sy: a = -1, d = 1 gives angle pi, sx 1, sy -1.
    auto decompose = [](const AffineTransform& m) {
        double sx = std::hypot(m.a, m.b);
        double angle = std::atan2(m.b, m.a);
        double sy = sx == 0 ? 0 : (m.a * m.d - m.b * m.c) / sx;
        return std::array<double, 5>{angle, sx, sy, m.tx, m.ty};
    };
    auto f = decompose(from), g = decompose(to);
    double angle = lerp(f[0], g[0], t), sx = lerp(f[1], g[1], t), sy = lerp(f[2], g[2], t);
    double cs = std::cos(angle), sn = std::sin(angle);
    return {sx * cs, sx * sn, -sy * sn, sy * cs, lerp(f[3], g[3], t), lerp(f[4], g[4], t)};
}

Rect lerpRect(const Rect& a, const Rect& b, double t) {
    return {lerp(a.minX(), b.minX(), t), lerp(a.minY(), b.minY(), t), lerp(a.width(), b.width(), t),
            lerp(a.height(), b.height(), t)};
}

bool sameValue(int property, const PresentationState& a, const PresentationState& b) {
    switch (property) {
    case AnimatedProperty::geometry:
        return a.position == b.position && a.bounds == b.bounds;
    case AnimatedProperty::alpha:
        return a.alpha == b.alpha;
    case AnimatedProperty::background:
        return a.backgroundColor == b.backgroundColor;
    default:
        return a.transform == b.transform;
    }
}

} // namespace

double easeInOut(double t) {
    // Cubic Bézier (0.42, 0) (0.58, 1): find the curve parameter for x = t, then its y.
    auto bezier = [](double p1, double p2, double s) {
        double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    double lo = 0, hi = 1, s = t;
    // The curve's x rises with s, so bisection converges; 60 halvings go below double precision.
    // For t = 0.5 it settles at s = 0.5, where y is also 0.5.
    for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        if (bezier(0.42, 0.58, s) < t)
            lo = s;
        else
            hi = s;
    }
    return bezier(0, 1, s);
}

void AnimationGroup::finish(const std::shared_ptr<AnimationGroup>& group, bool finished) {
    if (group->done)
        return;
    // Set before the completion runs, so the timer that still fires after an interruption, or a
    // nested call, returns early.
    group->done = true;
    auto completion = std::move(group->completion);
    if (completion)
        completion(finished && !group->interrupted);
}

void View::animate(double duration, std::function<void()> animations,
                   std::function<void(bool finished)> completion) {
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    AnimationContext context{duration, group};
    AnimationContext* previous = currentContext;
    // A nested call replaces the outer context until its block returns, so animate(0, ...) makes
    // immediate changes even inside another animation.
    currentContext = animationsEnabled && duration > 0 ? &context : nullptr;
    if (animations)
        animations();
    currentContext = previous;
    auto loop = RunLoop::main();
    // Nothing was recorded, so there is no duration to wait for. The completion is still posted,
    // not called from inside animate.
    if (group->count == 0) {
        loop->post([group] { AnimationGroup::finish(group, true); });
        return;
    }
    loop->postAfter(duration, [group] { AnimationGroup::finish(group, true); });
}

void View::setAnimationsEnabled(bool enabled) {
    animationsEnabled = enabled;
}
bool View::areAnimationsEnabled() {
    return animationsEnabled;
}

// Expects the new value to be stored in the view already, with the earlier presentation in before.
void View::recordAnimation(int property, const PresentationState& before) {
    auto& running = animations_->running;
    double t = now();
    auto* context = currentContext;
    for (auto it = running.begin(); it != running.end();) {
        bool elapsed = t >= it->start + it->duration;
        if (it->property != property && !elapsed) {
            ++it;
            continue;
        }
        auto group = it->group.lock();
        // A second change within the same block merely replaces the first entry. Any other live
        // group is marked interrupted and reports false, though its entries for other properties
        // keep running.
        if (!elapsed && group && (!context || group != context->group)) {
            group->interrupted = true;
            RunLoop::main()->post([group] { AnimationGroup::finish(group, false); });
        }
        it = running.erase(it);
    }
    if (!context)
        return;
    // Must follow the loop above: with the old entry for this property gone, presentation() yields
    // the new target, not a value in flight.
    if (sameValue(property, before, presentation()))
        return;
    running.push_back({property, before, t, context->duration, context->group});
    ++context->group->count;
}

PresentationState View::presentation() const {
    PresentationState state;
    state.bounds = bounds_;
    state.position = center_;
    state.alpha = alpha_;
    state.backgroundColor = backgroundColor_;
    state.transform = transform_;
    double at = now();
    for (const auto& r : animations_->running) {
        double p = progress(r.start, r.duration, at);
        // Elapsed entries stay in the list until the next recordAnimation, so they are skipped
        // here and the view's own value stands.
        if (p >= 1)
            continue;
        double e = easeInOut(p);
        switch (r.property) {
        case Animations::geometry:
            state.bounds = lerpRect(r.from.bounds, bounds_, e);
            state.position = {lerp(r.from.position.x, center_.x, e),
                              lerp(r.from.position.y, center_.y, e)};
            break;
        case Animations::alpha:
            state.alpha = lerp(r.from.alpha, alpha_, e);
            break;
        case Animations::background:
            state.backgroundColor = lerpColor(r.from.backgroundColor, backgroundColor_, e);
            break;
        default:
            state.transform = lerpTransform(r.from.transform, transform_, e);
            break;
        }
    }
    state.position = layer_.presentedPosition(state.position);
    state.bounds = layer_.presentedBounds(state.bounds);
    // The position is the centre, so the box is built around the origin. Bounds of 100 by 40 at
    // (200, 300), turned by 90 degrees, give a frame of 40 by 100 at (180, 250).
    Rect local{-state.bounds.width() / 2, -state.bounds.height() / 2, state.bounds.width(),
               state.bounds.height()};
    state.frame = state.transform.boundingBox(local).offsetBy(state.position.x, state.position.y);
    return state;
}

bool View::hasRunningAnimations() const {
    // Asked of every shown view at each display refresh: the clock only when there is one.
    if (!animations_->running.empty()) {
        double at = now();
        for (const auto& r : animations_->running)
            if (at < r.start + r.duration)
                return true;
    }
    return layer_.hasRunningAnimations();
}

} // namespace zel::platform::ui
