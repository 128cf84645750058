/*
 * Turns playback signals into text, so a test can compare a whole sequence, order included, with a
 * list of strings. Each handler appends to one shared list, and only() picks out one kind of
 * signal from it. Positions and the initial stream data are also kept in their own form, for
 * checks that text would make awkward.
 */
#pragma once

#include "zel/session/ZelMediaPlaybackSignalsDelegate.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zel::test {

/// Writes every playback signal as one line of text. The seeking signals keep their empty
/// defaults; a test that follows them derives and records them itself.
class RecordingPlaybackSignalsDelegate : public ZelMediaPlaybackSignalsDelegate {
public:
    std::vector<std::string> signals;
    std::shared_ptr<ZelMediaPlaybackStreamData> initializedWith;
    std::vector<std::pair<float, float>> positions;

    void itemInitialized(const std::shared_ptr<ZelMediaPlaybackStreamData>& data) override {
        initializedWith = data;
        // The duration is narrowed to float and printed like the other values, so a NaN duration
        // shows up as text such as "item nan".
        add("item", data->duration());
    }
    void positionDidChangeTo(float percent, float seconds) override {
        // The numbers are kept beside the text because a stream prints only six significant digits
        // by default: 1234.567 appears in the line as "1234.57".
        positions.emplace_back(percent, seconds);
        std::ostringstream line;
        line << "position " << percent << " " << seconds;
        signals.push_back(line.str());
    }
    void livestreamSeekableRangeDidChangeTo(const LivestreamSeekableRange& range) override {
        std::ostringstream line;
        line << "range " << range.start << " " << range.duration;
        signals.push_back(line.str());
    }
    void bufferDidChangeTo(float buffer) override { add("buffer", buffer); }
    void volumeDidChangeTo(float volume) override { add("volume", volume); }
    void mutedDidChangeTo(bool muted, float volume) override {
        add(muted ? "muted" : "unmuted", volume);
    }
    void loadingDidChangeTo(bool loading) override {
        signals.push_back(loading ? "loading" : "loaded");
    }
    void didReceivePlaySignal() override { signals.push_back("play"); }
    void didReceivePauseSignal() override { signals.push_back("pause"); }
    void didReceiveItemReachedEndSignal() override { signals.push_back("end"); }
    void availableAudioTracks(const std::vector<ZelMediaAudioTrack>& tracks) override {
        std::string line = "tracks";
        // Tracks follow in the order given, with a star on each selected one. Two tracks might
        // give "tracks 1/en/English* 2/de/Deutsch", and an empty list gives just "tracks".
        for (const auto& t : tracks)
            line += " " + t.identifier + "/" + t.language + "/" + t.displayName +
                    (t.isSelected ? "*" : "");
        signals.push_back(line);
    }
    void outputChannelDidChangeTo(ZelMediaSessionOutputChannel channel) override {
        signals.push_back(std::string("output ") + toString(channel));
    }
    void adTagTrigger(const std::vector<ZelAdvertisementItem>& items) override {
        add("adTags", static_cast<float>(items.size()));
    }

    /// Signals whose line starts with `prefix`.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> result;
        // Searching backwards from position 0 can match only at the very start, so "muted" does
        // not pick up "unmuted" lines. A prefix can span several signals: "load" matches both
        // "loading" and "loaded".
        for (const auto& s : signals)
            if (s.rfind(prefix, 0) == 0)
                result.push_back(s);
        return result;
    }

private:
    void add(const std::string& name, float value) {
        std::ostringstream line;
        line << name << " " << value;
        signals.push_back(line.str());
    }
};

} // namespace zel::test
