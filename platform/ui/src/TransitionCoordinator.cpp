/*
 * Collects blocks to run alongside a transition and after it. run() starts the animation once and
 * schedules end() for when the duration has passed.
 */
#include "zel/platform/ui/TransitionCoordinator.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ui/View.hpp"

namespace zel::platform::ui {

TransitionCoordinator::TransitionCoordinator(double duration) {
    context_.transitionDuration = duration;
    context_.isAnimated = duration > 0;
}

std::shared_ptr<TransitionCoordinator> TransitionCoordinator::create(double duration) {
    return std::shared_ptr<TransitionCoordinator>(new TransitionCoordinator(duration));
}

bool TransitionCoordinator::animateAlongsideTransition(Block alongside, Block completion) {
    if (ended_) {
        if (completion) {
            // Completions stay asynchronous for late callers, while an alongside block that comes
            // after the end is dropped.
            auto context = context_;
            RunLoop::main()->post([completion, context] { completion(context); });
        }
        return true;
    }
    if (started_) {
        if (alongside)
            alongside(context_);
    } else if (alongside) {
        alongside_.push_back(std::move(alongside));
    }
    if (completion)
        completions_.push_back(std::move(completion));
    return true;
}

void TransitionCoordinator::run() {
    if (started_)
        return;
    // Set before the blocks run, so a block that registers another one gets it called at once
    // instead of left in a list nobody reads again.
    started_ = true;
    auto blocks = std::move(alongside_);
    auto context = context_;
    View::animate(context_.transitionDuration, [&blocks, context] {
        for (const auto& b : blocks)
            b(context);
    });
    // The pending block keeps the coordinator alive until end() has run.
    auto self = shared_from_this();
    RunLoop::main()->postAfter(context_.transitionDuration, [self] { self->end(); });
}

void TransitionCoordinator::end() {
    ended_ = true;
    // ended_ is already set, so a completion added by a completion is posted and the list being
    // walked does not change.
    auto completions = std::move(completions_);
    for (const auto& c : completions)
        c(context_);
}

} // namespace zel::platform::ui
