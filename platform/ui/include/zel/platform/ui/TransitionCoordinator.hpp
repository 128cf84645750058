#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace zel::platform::ui {

struct TransitionCoordinatorContext {
    double transitionDuration = 0;
    bool isAnimated = true;
    bool isCancelled = false;
};

/// Hands a transition's timing to the code that reacts to it: blocks to run inside the
/// transition's animation, and blocks to run once it has ended, on the loop clock.
class TransitionCoordinator : public std::enable_shared_from_this<TransitionCoordinator> {
public:
    using Block = std::function<void(const TransitionCoordinatorContext&)>;

    static std::shared_ptr<TransitionCoordinator> create(double duration);

    /// Either block may be empty. Once the transition has ended, the completion runs on the
    /// next turn of the loop. Always true.
    bool animateAlongsideTransition(Block alongside, Block completion);
    double transitionDuration() const { return context_.transitionDuration; }
    bool isAnimated() const { return context_.isAnimated; }
    bool hasEnded() const { return ended_; }

    /// Starts the transition: runs the alongside blocks inside an animation of the duration
    /// and the completions when it has passed.
    void run();

private:
    explicit TransitionCoordinator(double duration);
    void end();

    TransitionCoordinatorContext context_;
    std::vector<Block> alongside_;
    std::vector<Block> completions_;
    bool started_ = false;
    bool ended_ = false;
};

} // namespace zel::platform::ui
