#pragma once

#include "zel/platform/ui/TapGestureRecognizer.hpp"
#include "zel/platform/ui/View.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel {

class ZelControlLayerPlayerAccess;
class ZelImageTextControl;

/// Turns taps on the seek controls and on the two tap zones of the default control layer into
/// relative seeks that grow with the number of taps, with a short text above the play/pause
/// toggle. A tap zone needs one tap more than a control for the same step (its single tap
/// belongs to the fading of the controls) and flashes the control of its side.
class PlayerSeekViewHandler : public std::enable_shared_from_this<PlayerSeekViewHandler> {
public:
    static constexpr double labelFadeDuration = 0.33;
    static constexpr double flashFadeInDuration = 0.1;
    static constexpr double feedbackDuration = 0.8;

    static std::shared_ptr<PlayerSeekViewHandler>
    create(const std::shared_ptr<platform::ui::View>& parentView,
           const std::shared_ptr<ZelImageTextControl>& seekBackButton,
           const std::shared_ptr<ZelImageTextControl>& seekForwardButton,
           const std::shared_ptr<platform::ui::View>& playPauseToggle);

    /// The player that receives the seeks; held strongly until `reset()`.
    const std::shared_ptr<ZelControlLayerPlayerAccess>& player() const { return player_; }
    void setPlayer(std::shared_ptr<ZelControlLayerPlayerAccess> player) {
        player_ = std::move(player);
    }

    /// The step of one tap on a control, in seconds; further taps grow from it.
    double standardSeekTime = 20.0;

    /// The step in seconds for a number of steps (1 to 5) and a direction (+1 or -1).
    static double seekStep(double standardSeekTime, int taps, double direction);
    /// "+ 40 seconds." for the localised word of "SEEK_SECONDS".
    static std::string feedbackText(double step, double direction);

    /// One recogniser per tap count, highest first, each waiting for the failure of those
    /// made before it in this call, so that one tap sequence fires exactly one of them.
    std::vector<std::shared_ptr<platform::ui::TapGestureRecognizer>>
    addGestureRecognizers(platform::ui::View& view, int fewestTaps, int mostTaps, bool forward);

    const std::vector<std::shared_ptr<platform::ui::TapGestureRecognizer>>&
    seekBackTapRecognizers() const {
        return seekBackTapRecognizers_;
    }
    const std::vector<std::shared_ptr<platform::ui::TapGestureRecognizer>>&
    seekForwardTapRecognizers() const {
        return seekForwardTapRecognizers_;
    }
    void addSeekBackTapRecognizers(
        const std::vector<std::shared_ptr<platform::ui::TapGestureRecognizer>>& recognizers);
    void addSeekForwardTapRecognizers(
        const std::vector<std::shared_ptr<platform::ui::TapGestureRecognizer>>& recognizers);

    void seekBack(platform::ui::TapGestureRecognizer& sender);
    void seekForward(platform::ui::TapGestureRecognizer& sender);

    /// Drops the player and the views: later taps do nothing.
    void reset();

private:
    PlayerSeekViewHandler() = default;
    void seek(platform::ui::TapGestureRecognizer& sender, bool forward);
    void seekRequest(int taps, double direction);
    void showSeekTimeLabel(const std::string& text);
    void showSeekButton(const ZelImageTextControl& button);

    std::shared_ptr<ZelControlLayerPlayerAccess> player_;
    std::weak_ptr<platform::ui::View> parentView_;
    std::weak_ptr<ZelImageTextControl> seekBackButton_;
    std::weak_ptr<ZelImageTextControl> seekForwardButton_;
    std::weak_ptr<platform::ui::View> playPauseToggle_;
    std::vector<std::shared_ptr<platform::ui::TapGestureRecognizer>> seekBackTapRecognizers_;
    std::vector<std::shared_ptr<platform::ui::TapGestureRecognizer>> seekForwardTapRecognizers_;
};

} // namespace zel
