#pragma once

#include "zel/layers/ZelPlayerPictureTarget.hpp"
#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/av/VideoFrame.hpp"
#include "zel/platform/av/VideoFrameFollower.hpp"
#include "zel/platform/ui/VideoSurface.hpp"
#include "zel/platform/ui/View.hpp"

#include <memory>
#include <optional>

namespace zel {

/// How the picture fits the view.
enum class ZelVideoGravity { resize, resizeAspect, resizeAspectFill };

/// The bottom layer of the stack: shows the picture of the media player it is given. Setting
/// a player makes the view transparent; it fades in (0.33 s) at the first check, every 0.25 s
/// of playback, that finds the player playing.
class ZelPlayerLayerView : public platform::ui::View,
                           public platform::ui::VideoSurface,
                           public ZelPlayerPictureTarget {
public:
    static constexpr double checkInterval = 0.25;
    static constexpr double fadeInDuration = 0.33;

    static std::shared_ptr<ZelPlayerLayerView> create(const platform::ui::Rect& frame = {}) {
        return View::make<ZelPlayerLayerView>(frame);
    }
    ~ZelPlayerLayerView() override;

    std::shared_ptr<platform::av::MediaPlayer> player() const { return frames_.player(); }
    void setPlayer(std::shared_ptr<platform::av::MediaPlayer> player) override;
    /// Drops the player without touching the alpha or a running check (the layer manager's
    /// reset does this between sessions).
    void detachPlayer() { frames_.letGo(); }

    ZelVideoGravity videoGravity = ZelVideoGravity::resize;

    /// The latest decoded picture of the player (RGBA), taken from the player when it has a
    /// newer one; kept while the same item is current and when the player is detached,
    /// dropped when the item changes or goes and when another player is set.
    std::optional<platform::av::VideoFrame> latestVideoFrame();
    /// True while the check for the first playing moment runs.
    bool isWaitingForPlayback() const { return observer_.has_value(); }

    void draw(const platform::ui::Rect& rect) override;

    // The picture for an on-screen presenter, shared rather than copied.
    std::uint64_t pictureSequence() const override;
    std::optional<platform::ui::VideoPicture> currentPicture() override;
    platform::ui::ContentMode pictureContentMode() const override;
    std::string typeName() const override { return "ZelPlayerLayerView"; }

protected:
    friend class platform::ui::View;
    explicit ZelPlayerLayerView(const platform::ui::Rect& frame) : View(frame) {}

private:
    struct Observation {
        std::weak_ptr<platform::av::MediaPlayer> player;
        platform::av::TimeObserverToken token;
    };
    void endObservation();
    void playbackCheck();

    platform::av::VideoFrameFollower frames_;
    std::optional<Observation> observer_;
};

} // namespace zel
