/*
 * Connects a media player to the view tree: a follower tracks the player's frames, and the surface
 * drawing asks this view for the latest one and its sequence number.
 */
#pragma once

#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/av/VideoFrameFollower.hpp"
#include "zel/platform/ui/VideoSurface.hpp"
#include "zel/platform/ui/View.hpp"

namespace zel::platform::ads {

/// Shows the picture of the ad's player, scaled to fit, over black.
class AdVideoView : public ui::View, public ui::VideoSurface {
public:
    // The view starts with an empty rectangle, so its owner has to give it a size before a picture
    // can show.
    static std::shared_ptr<AdVideoView> create(std::shared_ptr<av::MediaPlayer> player) {
        auto view = View::make<AdVideoView>(ui::Rect{});
        view->frames_.follow(std::move(player));
        return view;
    }
    void draw(const ui::Rect& rect) override { drawPicture(rect); }
    std::string typeName() const override { return "AdVideoView"; }

    std::uint64_t pictureSequence() const override { return frames_.sequence(); }
    std::optional<ui::VideoPicture> currentPicture() override;
    ui::ContentMode pictureContentMode() const override { return ui::ContentMode::scaleAspectFit; }

protected:
    // `View::make` needs this to reach the protected constructor.
    friend class ui::View;
    explicit AdVideoView(const ui::Rect& frame) : View(frame) {}

private:
    av::VideoFrameFollower frames_;
};

} // namespace zel::platform::ads
