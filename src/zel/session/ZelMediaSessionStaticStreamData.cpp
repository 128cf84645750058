/*
 * Builds the snapshots that carry stream values from one playback channel to the next, either
 * copied from a live source or left at the field defaults.
 */
#include "zel/session/ZelMediaSessionStaticStreamData.hpp"

namespace zel {

std::shared_ptr<ZelMediaSessionStaticStreamData>
ZelMediaSessionStaticStreamData::captureFrom(const ZelMediaPlaybackStreamData& source) {
    // The constructor is private, which std::make_shared cannot reach, hence the plain new inside
    // a member.
    std::shared_ptr<ZelMediaSessionStaticStreamData> data(new ZelMediaSessionStaticStreamData());
    // One read per value, in declaration order: a live source may change between reads.
    data->streamType_ = source.streamType();
    data->outputChannel_ = source.outputChannel();
    data->isMuted_ = source.isMuted();
    data->isLoading_ = source.isLoading();
    data->isVideoPlaying_ = source.isVideoPlaying();
    data->isVideoAtEnd_ = source.isVideoAtEnd();
    data->volume_ = source.volume();
    data->buffer_ = source.buffer();
    data->positionPercent_ = source.positionPercent();
    data->positionSeconds_ = source.positionSeconds();
    data->livestreamOffset_ = source.livestreamOffset();
    data->livestreamSeekableRange_ = source.livestreamSeekableRange();
    data->duration_ = source.duration();
    data->bitrate_ = source.bitrate();
    data->sessionData_ = source.sessionData();
    data->audioTracks_ = source.audioTracks();
    return data;
}

// Each call makes a new object. Snapshots are writable and shared by reference, so a common
// instance would carry one holder's writes over to the others.
std::shared_ptr<ZelMediaSessionStaticStreamData> ZelMediaSessionStaticStreamData::neutral() {
    return std::shared_ptr<ZelMediaSessionStaticStreamData>(new ZelMediaSessionStaticStreamData());
}

} // namespace zel
