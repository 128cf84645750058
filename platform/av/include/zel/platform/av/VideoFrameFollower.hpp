#pragma once

#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/av/VideoFrame.hpp"

#include <cstdint>
#include <memory>

namespace zel::platform::av {

class PlayerItem;

/// Follows the pictures of a media player for a view that shows them, asking the player for a
/// picture only when its frame count says a newer one came. The last picture stays while the
/// same item is current, also when the player has none for a moment (a seek, a stall, a
/// failure): the viewer keeps seeing where playback stands. It goes when the item changes or
/// is removed, and when another player is followed; a player let go of leaves it in place.
class VideoFrameFollower {
public:
    /// Follows `player` (none: no player) from now on; the picture of the one before goes.
    void follow(std::shared_ptr<MediaPlayer> player);
    /// Stops following the player and keeps the last picture.
    void letGo() { player_.reset(); }
    const std::shared_ptr<MediaPlayer>& player() const { return player_; }

    /// The picture to show now; none before the first of the current item.
    std::shared_ptr<const VideoFrame> latest();
    /// Moves on whenever the player delivered a picture: cheap enough for every display refresh.
    std::uint64_t sequence() const;

private:
    bool itemIsCurrent(const std::shared_ptr<PlayerItem>& item) const;

    std::shared_ptr<MediaPlayer> player_;
    // The item the picture belongs to (compared by owner, so a freed one still tells).
    std::weak_ptr<PlayerItem> item_;
    std::shared_ptr<const VideoFrame> frame_;
    std::uint64_t frameCount_ = 0;
};

} // namespace zel::platform::av
