#pragma once

#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/ui/VideoSurface.hpp"
#include "zel/platform/ui/View.hpp"

namespace zel::platform::ads {

/// Shows the picture of the ad's player, scaled to fit, over black.
class AdVideoView : public ui::View, public ui::VideoSurface {
public:
    static std::shared_ptr<AdVideoView> create(std::shared_ptr<av::MediaPlayer> player) {
        auto view = View::make<AdVideoView>(ui::Rect{});
        view->player_ = std::move(player);
        return view;
    }
    void draw(const ui::Rect& rect) override;
    std::string typeName() const override { return "AdVideoView"; }

    std::uint64_t pictureSequence() const override;
    std::optional<ui::VideoPicture> currentPicture() override;
    ui::ContentMode pictureContentMode() const override { return ui::ContentMode::scaleAspectFit; }

protected:
    friend class ui::View;
    explicit AdVideoView(const ui::Rect& frame) : View(frame) {}

private:
    std::shared_ptr<av::MediaPlayer> player_;
    std::shared_ptr<const av::VideoFrame> frame_;
    std::uint64_t frameCount_ = 0;
};

} // namespace zel::platform::ads
