#pragma once

#include "zel/platform/ui/View.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace zel::platform::ui {

/// One `View::animate` call: its completion runs once, with false when a later animation
/// took over one of its properties.
struct AnimationGroup {
    std::function<void(bool)> completion;
    int count = 0;
    bool done = false;
    bool interrupted = false;

    static void finish(const std::shared_ptr<AnimationGroup>& group, bool finished);
};

enum AnimatedProperty { geometry, alpha, background, transform };

struct View::Animations {
    static constexpr int geometry = AnimatedProperty::geometry;
    static constexpr int alpha = AnimatedProperty::alpha;
    static constexpr int background = AnimatedProperty::background;
    static constexpr int transform = AnimatedProperty::transform;
    struct Running {
        int property;
        PresentationState from;
        double start;
        double duration;
        /// Held by the loop's timer that finishes it, not by the view: a completion that holds
        /// the view must not keep it alive once that timer is gone unfired (a loop torn down).
        std::weak_ptr<AnimationGroup> group;
    };
    std::vector<Running> running;
};

/// The ease-in-ease-out curve of the platform's default animations.
double easeInOut(double t);

} // namespace zel::platform::ui
