#pragma once

#include "zel/controls/ZelControlBindingPlayerAccess.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/modes/ZelPlayerMode.hpp"
#include "zel/session/ZelMediaPlaybackControlable.hpp"
#include "zel/session/ZelMediaPlaybackSignals.hpp"
#include "zel/session/ZelMediaSessionStaticStreamData.hpp"
#include "zel/session/ZelSeekSequence.hpp"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::test {

/// A playback target and signal source that writes down every command it gets, with stream
/// data the test sets. A seek with a scrub sequence does what the channels do with one: the
/// first starts the sequence ("pause" once) and puts the end of the scrub ("resume") into its
/// completion.
class RecordingPlaybackTarget : public ZelMediaPlaybackControlable, public ZelMediaPlaybackSignals {
public:
    static std::shared_ptr<RecordingPlaybackTarget> vod(float duration = 100.0f) {
        auto target = std::make_shared<RecordingPlaybackTarget>();
        target->data->setStreamType(ZelMediaSessionStreamType::vod);
        target->data->setDuration(duration);
        return target;
    }
    // A live stream is set up with a seekable range from 0 to the window, 0 to 600 by default, and
    // NaN as its duration. NaN compares unequal even to itself, so test it with isnan.
    static std::shared_ptr<RecordingPlaybackTarget> live(float window = 600.0f) {
        auto target = std::make_shared<RecordingPlaybackTarget>();
        target->data->setStreamType(ZelMediaSessionStreamType::livestream);
        target->data->setLivestreamSeekableRange({0.0f, window});
        target->data->setDuration(std::numeric_limits<float>::quiet_NaN());
        return target;
    }

    // Public and shared: streamData() hands out this same object, so a change a test makes here is
    // seen by holders of the pointer.
    std::shared_ptr<ZelMediaSessionStaticStreamData> data =
        ZelMediaSessionStaticStreamData::neutral();
    std::vector<std::string> commands;

    std::shared_ptr<ZelMediaPlaybackStreamData> streamData() const override { return data; }
    void play() override { commands.push_back("play"); }
    void pause() override { commands.push_back("pause"); }
    // For a new sequence, seek(0.5) writes "pause #1" and then "seek 0.50 #1"; a following
    // seek(0.75) with that sequence adds only "seek 0.75 #1", and its completion adds "resume #1".
    // Without a sequence the text is just "seek 0.50". The Completion argument is not called.
    void seek(double fraction, std::shared_ptr<ZelSeekSequence> sequence, Completion) override {
        std::string text = "seek " + format(fraction);
        if (sequence) {
            text += " #" + std::to_string(idOf(sequence));
            if (sequence->state() == ZelSeekSequenceState::initialized) {
                sequence->startSequence();
                commands.push_back("pause #" + std::to_string(idOf(sequence)));
                // The id is copied so that the completion need not capture the sequence, which
                // would then own itself through its own callback. The captured this is a plain
                // pointer, so the target must still exist when the sequence completes.
                const int id = idOf(sequence);
                sequence->setCompletion(
                    [this, id] { commands.push_back("resume #" + std::to_string(id)); });
            }
        }
        commands.push_back(text);
    }
    void seekBy(double seconds, Completion) override {
        commands.push_back("seekBy " + format(seconds));
    }
    void seekToDate(std::chrono::system_clock::time_point, Completion) override {
        commands.push_back("seekToDate");
    }
    void mute() override { commands.push_back("mute"); }
    void unmute() override { commands.push_back("unmute"); }
    void changeVolume(float volume) override { commands.push_back("volume " + format(volume)); }
    void selectAudioTrack(const ZelMediaAudioTrack&) override { commands.push_back("track"); }

    std::shared_ptr<ZelMediaPlaybackSignalsDelegate> delegate() const override {
        return delegate_.lock();
    }
    void setDelegate(const std::shared_ptr<ZelMediaPlaybackSignalsDelegate>& d) override {
        delegate_ = d;
    }

    // Two decimals keep the expected texts stable against float noise: 0.1f becomes "0.10" and -10
    // becomes "-10.00".
    static std::string format(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return text;
    }

private:
    int idOf(const std::shared_ptr<ZelSeekSequence>& sequence) {
        // The size is read before the insertion, so ids count up from 1. For a known sequence
        // emplace changes nothing and returns the entry with its first id.
        auto [it, added] =
            sequenceIds_.emplace(sequence.get(), static_cast<int>(sequenceIds_.size()) + 1);
        if (added)
            sequences_.push_back(sequence);
        return it->second;
    }

    // Weak, so the target does not keep its delegate alive; delegate() returns null once the
    // delegate is gone.
    std::weak_ptr<ZelMediaPlaybackSignalsDelegate> delegate_;
    // Keyed by address, which holds only while no sequence is freed: a new one could otherwise
    // land on an old address and inherit its id.
    std::map<const ZelSeekSequence*, int> sequenceIds_;
    std::vector<std::shared_ptr<ZelSeekSequence>> sequences_; // keeps the ids unique
};

/// A mode that only reports a state and takes full-screen requests.
class StubMode : public ZelPlayerMode {
public:
    static std::shared_ptr<StubMode>
    create(ZelPlayerModeState state = ZelPlayerModeState::inline_) {
        // The private constructor is out of reach for make_shared, hence the plain new.
        auto mode = std::shared_ptr<StubMode>(new StubMode());
        mode->state_ = state;
        return mode;
    }
    ZelPlayerModeState state() const override { return state_; }
    void
    receivedFullscreenChangeRequest(std::optional<platform::ui::InterfaceOrientation>) override {
        ++fullscreenRequests;
    }
    ZelPlayerModeState state_ = ZelPlayerModeState::inline_;
    int fullscreenRequests = 0;

private:
    StubMode() = default;
};

/// The binding's view of a player: a mode and a release that counts.
class StubPlayer : public ZelControlBindingPlayerAccess {
public:
    std::shared_ptr<ZelPlayerMode> mode() const override { return playerMode; }
    void release() override { ++releases; }
    // Null until a test sets it, and release() leaves it in place.
    std::shared_ptr<ZelPlayerMode> playerMode;
    int releases = 0;
};

} // namespace zel::test
