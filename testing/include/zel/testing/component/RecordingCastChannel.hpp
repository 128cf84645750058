/*
 * Takes the place of a cast receiver in tests, holding state without sending anything. Activation
 * stores the stream data and switches the channel on, and deactivation only switches it off, so
 * the data and the activation count can still be read afterwards. Of the playback controls, only
 * play and pause leave a trace in the command list.
 */
#pragma once

#include "zel/session/ZelChromeCastPlaybackChannel.hpp"
#include "zel/session/ZelMediaSessionStaticStreamData.hpp"

#include <memory>
#include <string>
#include <vector>

namespace zel::test {

/// A cast playback channel that keeps the snapshot it is activated with and the playback
/// options it is given; tests derive from it for what their receiver records or answers.
class RecordingCastChannel : public ZelChromeCastPlaybackChannel {
public:
    // Starts as a neutral snapshot, so streamData() has an object to return before the first
    // activation.
    std::shared_ptr<ZelMediaSessionStaticStreamData> data =
        ZelMediaSessionStaticStreamData::neutral();
    std::shared_ptr<ZelMediaPlaybackStreamData> activatedWith;
    std::shared_ptr<ZelPlaybackOptions> options;
    std::vector<std::string> commands;
    int activations = 0;

    bool isActive() const override { return active_; }
    std::shared_ptr<ZelErrorListener> errorListener() const override { return nullptr; }
    void activate(const std::shared_ptr<ZelMediaPlaybackStreamData>& streamData) override {
        activatedWith = streamData;
        // Keeps a capture next to the original pointer, so tests can tell the two apart. The
        // argument is dereferenced here and must not be null.
        data = ZelMediaSessionStaticStreamData::captureFrom(*streamData);
        active_ = true;
        ++activations;
    }
    void deactivate() override { active_ = false; }
    void reset() override {}
    void setPlaybackOptions(std::shared_ptr<ZelPlaybackOptions> o) override {
        options = std::move(o);
    }
    std::shared_ptr<ZelMediaPlaybackStreamData> streamData() const override { return data; }
    std::shared_ptr<ZelMediaPlaybackSignalsDelegate> delegate() const override {
        return delegate_.lock();
    }
    void setDelegate(const std::shared_ptr<ZelMediaPlaybackSignalsDelegate>& d) override {
        delegate_ = d;
    }
    void play() override { commands.push_back("play"); }
    void pause() override { commands.push_back("pause"); }
    // The completion is dropped without being called, here and in the two seeks below, so a test
    // that waits for one overrides the method.
    void seek(double, std::shared_ptr<ZelSeekSequence>, Completion) override {}
    void seekBy(double, Completion) override {}
    void seekToDate(std::chrono::system_clock::time_point, Completion) override {}
    void mute() override {}
    void unmute() override {}
    void changeVolume(float) override {}
    void selectAudioTrack(const ZelMediaAudioTrack&) override {}

private:
    bool active_ = false;
    // Held weakly, so the channel does not keep its delegate alive, and delegate() returns null
    // once the owner lets go.
    std::weak_ptr<ZelMediaPlaybackSignalsDelegate> delegate_;
};

} // namespace zel::test
