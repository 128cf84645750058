#pragma once

#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/layers/ZelAlignment.hpp"
#include "zel/layers/ZelPreviewLayer.hpp"
#include "zel/platform/ui/View.hpp"

#include <memory>
#include <string>
#include <vector>

namespace zel {

namespace platform {
class Timer;
}
namespace platform::rx {
class DisposeBag;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
} // namespace platform::ui
class CountdownView;

/// The built-in preview: the event's picture under a dark veil, a title or start text and,
/// once the event can be watched, a play button. For a scheduled live stream it counts down to
/// the start and, from one minute before it, polls the event's status until the event is live
/// or delivered.
///
/// Its timers hold it weakly: a preview that nobody keeps any more (taken off the stack without
/// a reset) stops counting and polling.
class ZelDefaultPreviewLayer : public platform::ui::View, public ZelPreviewLayer {
public:
    static constexpr double countdownInterval = 1.0;
    static constexpr double updateInterval = 60.0;
    /// Polling starts when the start is less than this far ahead.
    static constexpr double pollLeadSeconds = 60.0;
    static constexpr double imageFadeDuration = 0.33;

    static std::shared_ptr<ZelDefaultPreviewLayer> create(const platform::ui::Rect& frame = {});
    ~ZelDefaultPreviewLayer() override;

    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) override;

    std::shared_ptr<ZelPlayerConfig> config() const override { return config_; }
    /// Resets the preview, then counts down (for a pending live stream) and shows the video.
    void setConfig(std::shared_ptr<ZelPlayerConfig> config) override;
    std::shared_ptr<platform::ui::Control> tapControl() const override;

    ZelAlignment titleAlignment() const { return titleAlignment_; }
    /// Re-places the title at once; the next content update chooses again.
    void setTitleAlignment(ZelAlignment alignment);
    bool isTitleHidden() const { return isTitleHidden_; }
    /// Hides the title while the event is live; start texts always show.
    void setTitleHidden(bool hidden);

    /// Stops both timers and empties the picture, title, button and countdown; the
    /// configuration and the two settings stay.
    void reset() override;

    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const platform::ui::ViewPtr& transparentView() const { return transparentView_; }
    const std::shared_ptr<platform::ui::Button>& button() const { return button_; }
    const std::shared_ptr<CountdownView>& countdownView() const { return countdownView_; }
    const std::shared_ptr<platform::Timer>& updateTimer() const { return updateTimer_; }
    const std::shared_ptr<platform::Timer>& countdownTimer() const { return countdownTimer_; }

    /// The title of an event that is not live yet: the video's title when it is no live
    /// stream; "ended" when delivered; "starts soon" once the start has passed; otherwise the
    /// title (when there is one) above "Stream starts on" and the start in local time.
    static std::string composeStartText(const ZelPlayerConfig::Status& status,
                                        const std::optional<ZelPlayerConfig::MetaData>& metaData);

    /// The status after a poll reply: "isLive" and "isDelivered" of a JSON object reply
    /// replace those of `current` when they are Booleans, in a new status object. Null for any
    /// other reply.
    static std::shared_ptr<ZelPlayerConfig::Status>
    readStatusReply(const ZelPlayerConfig::Status& current, const std::vector<std::uint8_t>& body);

    std::string typeName() const override { return "ZelDefaultPreviewLayer"; }

protected:
    friend class platform::ui::View;
    explicit ZelDefaultPreviewLayer(const platform::ui::Rect& frame);

private:
    void setupLayoutConstraints();
    void activateConstraints(ZelAlignment alignment);
    void updateContent(const ZelPlayerConfig& config);
    void setupCountdownTimer();
    void countdownTick();
    void setupUpdateTimer();
    void updateStatus();
    void applyStatusReply(std::uint64_t request, const std::vector<std::uint8_t>& body);
    static void stop(std::shared_ptr<platform::Timer>& timer);

    std::shared_ptr<ZelSizeClass> sizeClass_;
    std::shared_ptr<ZelPlayerConfig> config_;
    ZelAlignment titleAlignment_ = ZelAlignment::top;
    bool isTitleHidden_ = false;
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    platform::ui::ViewPtr transparentView_;
    std::shared_ptr<platform::ui::Button> button_;
    std::vector<platform::ui::LayoutConstraintPtr> activeLabelConstraints_;
    std::shared_ptr<platform::Timer> updateTimer_;
    std::shared_ptr<platform::Timer> countdownTimer_;
    std::shared_ptr<CountdownView> countdownView_;
    /// Pending status replies; a reset drops them.
    std::unique_ptr<platform::rx::DisposeBag> pollBag_;
    /// Status requests are numbered as they are sent: a reply to a request older than the
    /// one whose reply was last applied tells an older state and is not applied.
    std::uint64_t statusRequests_ = 0;
    std::uint64_t appliedStatusRequest_ = 0;
};

} // namespace zel
