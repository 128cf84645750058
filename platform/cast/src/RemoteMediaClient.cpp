#include "zel/platform/cast/RemoteMediaClient.hpp"

namespace zel::platform::cast {

RemoteMediaClient::~RemoteMediaClient() = default;

bool RemoteMediaClient::isPlayingLiveStream() const {
    return status_ && status_->mediaInformation &&
           status_->mediaInformation->streamType == MediaStreamType::live;
}

void RemoteMediaClient::updateMediaStatus(std::optional<MediaStatus> status) {
    status_ = std::move(status);
    // Listeners get the status as it was when it arrived, even if one of them sends a command
    // that changes it.
    const auto delivered = status_;
    listeners_.notify([&](RemoteMediaClientListener& listener) {
        listener.remoteMediaClientDidUpdateMediaStatus(*this, delivered);
    });
}

} // namespace zel::platform::cast
