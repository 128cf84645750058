#pragma once

#include <memory>
#include <optional>
#include <string>

namespace zel {

class ZelMediaPlaybackControlable;

/// The texts of the time labels, from a value the caller has or else from the playback
/// target's stream data. Texts never fail and never show a negative time: broken values (not
/// a number, infinite, negative, beyond any clock) give the nearest sensible text.
class ZelPlayerControlValueProvider {
public:
    ZelPlayerControlValueProvider() = default;
    virtual ~ZelPlayerControlValueProvider() = default;

    std::shared_ptr<ZelMediaPlaybackControlable> playbackControlable() const {
        return playbackControlable_.lock();
    }
    /// Held weakly.
    void setPlaybackControlable(const std::shared_ptr<ZelMediaPlaybackControlable>& target) {
        playbackControlable_ = target;
    }

    /// "-" and the distance behind the live edge in whole seconds (cut, not rounded).
    virtual std::string livestreamOffsetText(std::optional<float> offset) const;
    /// The share `percent` (else the position) of the duration rounded to whole seconds.
    virtual std::string elapsedTimeText(std::optional<float> percent) const;
    /// As the elapsed text, for what is left.
    virtual std::string remainingTimeText(std::optional<float> percent) const;
    /// `seconds` (else the target's duration) rounded to whole seconds.
    virtual std::string durationTimeText(std::optional<double> seconds) const;

private:
    std::string shareOfDuration(std::optional<float> percent, bool remaining) const;

    std::weak_ptr<ZelMediaPlaybackControlable> playbackControlable_;
};

} // namespace zel
