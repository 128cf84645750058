#pragma once

#include "zel/config/ZelEndscreen.hpp"
#include "zel/controls/ZelPlayerControlLayerOverlay.hpp"
#include "zel/controls/endscreen/ZelEndscreenTile.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/ui/CollectionView.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel {

namespace platform {
class Timer;
}
namespace platform::ui {
class Button;
class Label;
class LayoutGuide;
} // namespace platform::ui
class EndscreenLabel;
class ZelPlayerConfig;

/// The built-in endscreen, laid over the picture when a video has played to its end: a tile to
/// watch the video again, a tile for the next video with an optional countdown that starts it
/// by itself, and a scrolling list of the other related videos; in the smallest size only a
/// replay button. Its arrangement follows the player's size class on every layout pass.
///
/// Watching again runs the replay handler of the configuration's endscreen settings; choosing
/// a video tells the settings' delegate, then asks the owner to dismiss the layer. The layer
/// holds its configuration weakly: once the configuration is gone, taps do nothing. Its
/// countdown timer holds it weakly too, so a layer nobody keeps stops counting.
class ZelEndscreenLayerDefault : public ZelPlayerControlLayerOverlay,
                                 public platform::ui::CollectionViewDataSource,
                                 public platform::ui::CollectionViewDelegate {
public:
    using SmartType = ZelSizeClass::SmartType;

    static constexpr double countdownInterval = 1.0;
    static constexpr double itemSpacing = 15;
    static constexpr const char* kCellIdentifier = "cell";

    static std::shared_ptr<ZelEndscreenLayerDefault> create(const platform::ui::Rect& frame = {});
    ~ZelEndscreenLayerDefault() override;

    std::shared_ptr<ZelPlayerConfig> config() const { return config_.lock(); }
    /// Stops a running countdown and recomposes the layer from the configuration (or empties
    /// the next video and the list without one). Held weakly.
    void setConfig(const std::shared_ptr<ZelPlayerConfig>& config);

    /// Drops the dismissal handler and the configuration: the countdown stops, the next video
    /// and the list are emptied; the replay tile and the texts keep what they showed.
    void reset() override;

    // Steps a subclass may change.
    virtual void composeEndscreen(const std::shared_ptr<ZelEndscreen>& endscreen);
    virtual void composeConfig(const std::shared_ptr<ZelPlayerConfig>& config);
    /// Counts `countdown` seconds down, once a second, and chooses the next video when the
    /// time left reaches zero or less.
    virtual void setupTimer(double countdown);
    virtual void replay();
    virtual void onTileClick(platform::ui::Control& sender);
    virtual void processItemSelection(const ZelEndscreenItem& item);
    /// The cancel button: the countdown stops and its label and button go.
    void onStopCountdown();

    /// Activates the constraint set of the player's size class, shows that class's views and
    /// refills the related list.
    void layoutSubviews() override;
    void updateUIElements(SmartType sizeClass);
    /// Hides the nine views the size classes choose from.
    void resetUIElements();

    /// How a related-list cell arranges its tile in a size class.
    static ZelEndscreenTileType relatedTileType(SmartType sizeClass);
    /// The size of a related-list item for the list's current frame.
    platform::ui::Size relatedItemSize() const;

    std::size_t numberOfItems(platform::ui::CollectionView& view) override;
    platform::ui::CollectionViewCellPtr cellForItem(platform::ui::CollectionView& view,
                                                    std::size_t item) override;
    void didSelectItem(platform::ui::CollectionView& view, std::size_t item) override;

    const std::string& kNextItemText() const { return kNextItemText_; }
    const std::shared_ptr<EndscreenLabel>& replayLabel() const { return replayLabel_; }
    const std::shared_ptr<EndscreenLabel>& nextLabel() const { return nextLabel_; }
    const std::shared_ptr<EndscreenLabel>& relatedLabel() const { return relatedLabel_; }
    const std::shared_ptr<platform::ui::Label>& countdownLabel() const { return countdownLabel_; }
    const std::shared_ptr<ZelEndscreenTile>& replayTile() const { return replayTile_; }
    const std::shared_ptr<ZelEndscreenTile>& nextVideoTile() const { return nextVideoTile_; }
    const std::shared_ptr<platform::ui::CollectionView>& relatedCollectionView() const {
        return relatedCollectionView_;
    }
    const std::shared_ptr<platform::ui::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<platform::ui::Button>& replayButton() const { return replayButton_; }
    const std::optional<std::vector<ZelEndscreenItem>>& relatedItems() const {
        return relatedItems_;
    }
    const std::shared_ptr<platform::Timer>& countdownTimer() const { return countdownTimer_; }
    const std::map<SmartType, std::vector<platform::ui::LayoutConstraintPtr>>&
    constraintsForSizeClassType() const {
        return constraintsForSizeClassType_;
    }
    /// The centred area, at most 720 × 400 pt, every arrangement is placed in.
    const std::shared_ptr<platform::ui::LayoutGuide>& contentGuide() const { return content_; }

    std::string typeName() const override { return "ZelEndscreenLayerDefault"; }

protected:
    friend class platform::ui::View;
    explicit ZelEndscreenLayerDefault(const platform::ui::Rect& frame);

private:
    void setUp();
    void composeLayoutConstraints();
    void countdownTick();
    void stopCountdown();
    /// The text for a key: the configuration's custom text, else the localised one.
    std::string text(const ZelPlayerConfig& config, const std::string& key) const;
    SmartType currentSizeClass() const;

    std::weak_ptr<ZelPlayerConfig> config_;
    const std::string kNextItemText_;
    const std::string kWatchAgainText_ = "PLAYER_MESSAGE_WATCH_AGAIN";
    const std::string kNextText_ = "PLAYER_MESSAGE_NEXT_ITEM";
    const std::string kRelatedText_ = "PLAYER_MESSAGE_RELATED_VIDEOS";
    const std::string kCancelText_ = "PLAYER_MESSAGE_CANCEL";
    const std::shared_ptr<EndscreenLabel> replayLabel_;
    const std::shared_ptr<EndscreenLabel> nextLabel_;
    const std::shared_ptr<EndscreenLabel> relatedLabel_;
    const std::shared_ptr<platform::ui::Label> countdownLabel_;
    const std::shared_ptr<ZelEndscreenTile> replayTile_;
    const std::shared_ptr<ZelEndscreenTile> nextVideoTile_;
    const std::shared_ptr<platform::ui::CollectionView> relatedCollectionView_;
    const std::shared_ptr<platform::ui::Button> cancelButton_;
    const std::shared_ptr<platform::ui::Button> replayButton_;
    std::optional<std::vector<ZelEndscreenItem>> relatedItems_;
    std::shared_ptr<platform::Timer> countdownTimer_;
    /// Seconds left of the running countdown.
    double remaining_ = 0;
    std::map<SmartType, std::vector<platform::ui::LayoutConstraintPtr>>
        constraintsForSizeClassType_;
    std::shared_ptr<platform::ui::LayoutGuide> leftColumn_;
    std::shared_ptr<platform::ui::LayoutGuide> rightColumn_;
    std::shared_ptr<platform::ui::LayoutGuide> content_;
    /// The set now active, so that a pass in the same size class leaves it alone.
    const std::vector<platform::ui::LayoutConstraintPtr>* activeSet_ = nullptr;
};

} // namespace zel
