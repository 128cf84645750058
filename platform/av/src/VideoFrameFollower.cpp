/*
 * Hands out the latest video frame of a followed player, fetching it again only when the player's
 * frame count has moved, no frame is held or the player does not count. A change of the player's
 * item drops the old frame.
 */
#include "zel/platform/av/VideoFrameFollower.hpp"

#include "zel/platform/av/PlayerItem.hpp"

namespace zel::platform::av {

void VideoFrameFollower::follow(std::shared_ptr<MediaPlayer> player) {
    player_ = std::move(player);
    item_.reset();
    frame_.reset();
    frameCount_ = 0;
}

bool VideoFrameFollower::itemIsCurrent(const std::shared_ptr<PlayerItem>& item) const {
    // Compares ownership rather than addresses, so a new item allocated where a freed one stood
    // still counts as different.
    return !item_.owner_before(item) && !item.owner_before(item_);
}

std::shared_ptr<const VideoFrame> VideoFrameFollower::latest() {
    if (!player_)
        return frame_;
    const auto item = player_->currentItem();
    if (!itemIsCurrent(item)) {
        item_ = item;
        frame_.reset();
        frameCount_ = 0;
    }
    if (!item)
        return nullptr;
    const std::uint64_t count = player_->videoFrameCount();
    // Players that do not count their frames (always zero) are asked every time.
    if (count == 0 || count != frameCount_ || !frame_) {
        auto frame = player_->currentVideoFrame();
        // With a count of 0 and time 1.5 reported twice, the second call keeps the same frame
        // object.
        if (frame && frame->pixels &&
            (!frame_ || frame->time != frame_->time || count != frameCount_))
            frame_ = std::make_shared<const VideoFrame>(std::move(*frame));
        frameCount_ = count;
    }
    return frame_;
}

std::uint64_t VideoFrameFollower::sequence() const {
    return player_ ? player_->videoFrameCount() : frameCount_;
}

} // namespace zel::platform::av
