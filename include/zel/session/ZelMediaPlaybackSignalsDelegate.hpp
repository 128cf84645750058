#pragma once

#include "zel/config/ZelAdvertisementItem.hpp"
#include "zel/session/ZelMediaAudioTrack.hpp"
#include "zel/session/ZelMediaSessionTypes.hpp"

#include <memory>
#include <vector>

namespace zel {

class ZelMediaPlaybackStreamData;

/// Receives what a playback channel (or the media session) reports. The seeking, audio-track
/// and ad-tag signals have empty defaults; the others must be implemented.
class ZelMediaPlaybackSignalsDelegate {
public:
    virtual ~ZelMediaPlaybackSignalsDelegate() = default;

    /// The item, and its duration, became known or changed.
    virtual void itemInitialized(const std::shared_ptr<ZelMediaPlaybackStreamData>& streamData) = 0;
    virtual void positionDidChangeTo(float percent, float seconds) = 0;
    virtual void livestreamSeekableRangeDidChangeTo(const LivestreamSeekableRange& range) = 0;
    virtual void bufferDidChangeTo(float buffer) = 0;
    virtual void volumeDidChangeTo(float volume) = 0;
    /// `targetValue` is the current volume.
    virtual void mutedDidChangeTo(bool muted, float targetValue) = 0;
    virtual void loadingDidChangeTo(bool isLoading) = 0;
    virtual void didReceivePlaySignal() = 0;
    virtual void didReceivePauseSignal() = 0;
    virtual void didReceiveItemReachedEndSignal() = 0;
    virtual void seekingDidStart() {}
    virtual void seekingDidEnd() {}
    virtual void availableAudioTracks(const std::vector<ZelMediaAudioTrack>& tracks) {
        (void)tracks;
    }
    virtual void outputChannelDidChangeTo(ZelMediaSessionOutputChannel channel) = 0;
    /// The stream announced ad items through its timed metadata.
    virtual void adTagTrigger(const std::vector<ZelAdvertisementItem>& adItems) { (void)adItems; }
};

} // namespace zel
