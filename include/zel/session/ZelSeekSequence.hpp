#pragma once

#include <functional>
#include <memory>

namespace zel {

enum class ZelSeekSequenceState { initialized, started, ended };

/// One slider scrub: made at touch-down, passed with each seek of the scrub, ended at
/// touch-up. The playback channel starts it at its first seek and puts its own end-of-scrub
/// step into `completion`. Never reused.
class ZelSeekSequence {
public:
    static std::shared_ptr<ZelSeekSequence> create() { return std::make_shared<ZelSeekSequence>(); }

    ZelSeekSequenceState state() const { return state_; }
    /// Written by the channels and the control binding only.
    void setState(ZelSeekSequenceState state) { state_ = state; }

    const std::function<void()>& completion() const { return completion_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

    void startSequence() { state_ = ZelSeekSequenceState::started; }
    /// Runs the completion, when set, then marks the sequence ended.
    void endSequence() {
        if (completion_) {
            // A completion may replace itself; run a copy.
            auto completion = completion_;
            completion();
        }
        state_ = ZelSeekSequenceState::ended;
    }

private:
    ZelSeekSequenceState state_ = ZelSeekSequenceState::initialized;
    std::function<void()> completion_;
};

const char* toString(ZelSeekSequenceState state);

} // namespace zel
