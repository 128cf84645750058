#include "zel/session/ZelMediaSessionControllerAVPlayer.hpp"

// The channel's commands (play, pause, the seeks, volume, audio tracks and activation) are not
// built yet: each is accepted and does nothing, so that the channel already stands in for the
// full contract.

namespace zel {

void ZelMediaSessionControllerAVPlayer::activate(
    const std::shared_ptr<ZelMediaPlaybackStreamData>&) {
    isActive_ = true;
}

void ZelMediaSessionControllerAVPlayer::play() {}

void ZelMediaSessionControllerAVPlayer::pause() {}

void ZelMediaSessionControllerAVPlayer::seek(double, std::shared_ptr<ZelSeekSequence>, Completion) {
}

void ZelMediaSessionControllerAVPlayer::seekBy(double, Completion) {}

void ZelMediaSessionControllerAVPlayer::seekToDate(std::chrono::system_clock::time_point,
                                                   Completion) {}

void ZelMediaSessionControllerAVPlayer::mute() {}

void ZelMediaSessionControllerAVPlayer::unmute() {}

void ZelMediaSessionControllerAVPlayer::changeVolume(float) {}

void ZelMediaSessionControllerAVPlayer::selectAudioTrack(const ZelMediaAudioTrack&) {}

} // namespace zel
