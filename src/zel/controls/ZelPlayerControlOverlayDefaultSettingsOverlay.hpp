#pragma once

#include "ZelPlayerSettingsOverlaySelectionView.hpp"
#include "zel/controls/ZelPlayerControlLayerOverlay.hpp"
#include "zel/platform/ui/StackView.hpp"
#include "zel/session/ZelMediaAudioTrack.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace zel {

class ZelCustomMessageProvider;
class ZelMediaPlaybackControlable;

/// The settings panel of the default control layer: the stream's alternative audio tracks as
/// tags under a heading; a tapped tag switches the playback to that track and the panel stays
/// open (the tags change when new track data arrives).
class ZelPlayerControlOverlayDefaultSettingsOverlay : public ZelPlayerControlLayerOverlay {
public:
    /// `controlable` receives the picked track; held weakly.
    static std::shared_ptr<ZelPlayerControlOverlayDefaultSettingsOverlay>
    create(const std::shared_ptr<ZelMediaPlaybackControlable>& controlable);

    const std::optional<std::vector<ZelMediaAudioTrack>>& audioTracks() const {
        return audioTracks_;
    }
    /// Refreshes the list.
    void setAudioTracks(std::optional<std::vector<ZelMediaAudioTrack>> tracks);

    const std::shared_ptr<ZelCustomMessageProvider>& customMessageProvider() const {
        return customMessageProvider_;
    }
    /// Passed on to the list.
    void setCustomMessageProvider(std::shared_ptr<ZelCustomMessageProvider> provider);

    const std::shared_ptr<platform::ui::StackView>& selectionViewStackView() const {
        return selectionViewStackView_;
    }
    const std::shared_ptr<ZelPlayerSettingsOverlaySelectionView>& audioTrackSelectionView() const {
        return audioTrackSelectionView_;
    }
    const std::vector<platform::ui::LayoutConstraintPtr>& layoutConstraints() const {
        return layoutConstraints_;
    }

    void layoutSubviews() override;
    std::string typeName() const override {
        return "ZelPlayerControlOverlayDefaultSettingsOverlay";
    }

protected:
    friend class platform::ui::View;
    ZelPlayerControlOverlayDefaultSettingsOverlay();

private:
    class SelectionForwarder;
    void setUp(const std::shared_ptr<ZelMediaPlaybackControlable>& controlable);
    void setupLayoutConstraints();
    void didSelect(const std::shared_ptr<ZelSettingsOptionModel>& option);

    std::optional<std::vector<ZelMediaAudioTrack>> audioTracks_;
    std::shared_ptr<ZelCustomMessageProvider> customMessageProvider_;
    const std::shared_ptr<platform::ui::StackView> selectionViewStackView_;
    const std::shared_ptr<ZelPlayerSettingsOverlaySelectionView> audioTrackSelectionView_;
    std::weak_ptr<ZelMediaPlaybackControlable> controlable_;
    std::vector<platform::ui::LayoutConstraintPtr> layoutConstraints_;
};

} // namespace zel
