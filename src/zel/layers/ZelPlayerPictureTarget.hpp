#pragma once

#include <memory>

namespace zel {

namespace platform::av {
class MediaPlayer;
}

/// What shows the local channel's picture: the player layer view at the bottom of the layer
/// stack implements it. The channel hands over its player once, when its first load succeeded.
class ZelPlayerPictureTarget {
public:
    virtual ~ZelPlayerPictureTarget() = default;
    virtual void setPlayer(std::shared_ptr<platform::av::MediaPlayer> player) = 0;
};

} // namespace zel
