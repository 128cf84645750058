#include "zel/session/AVPlayerStreamDataProvider.hpp"

#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/av/MediaPlayer.hpp"

#include <algorithm>
#include <cmath>

namespace zel {

using namespace platform::av;

ZelMediaSessionStreamType AVPlayerStreamDataProvider::streamType() const {
    if (values.duration == -1.0f)
        return ZelMediaSessionStreamType::unknown;
    if (std::isnan(values.duration))
        return ZelMediaSessionStreamType::livestream;
    return ZelMediaSessionStreamType::vod;
}

ZelMediaSessionOutputChannel AVPlayerStreamDataProvider::outputChannel() const {
    const auto outputs = AudioSession::shared()->currentRoute().outputs;
    // A cable output counts as external here exactly as in the output signal, so that the
    // controls never read another channel than the one they were told of.
    const bool airPlay = std::any_of(outputs.begin(), outputs.end(), [](const auto& port) {
        return port.portType == AudioPortType::airPlay || port.portType == AudioPortType::hdmi;
    });
    return airPlay ? ZelMediaSessionOutputChannel::airPlay : ZelMediaSessionOutputChannel::avPlayer;
}

double AVPlayerStreamDataProvider::bitrate() const {
    const auto item = player_->currentItem();
    if (!item)
        return 0.0;
    const auto log = item->accessLog();
    if (!log || log->empty())
        return 0.0;
    const double observed = log->front().observedBitrate;
    return std::isfinite(observed) ? observed : 0.0;
}

} // namespace zel
