/*
 * Shows audio tracks as selectable options and sends a picked one to the playback target. create
 * builds the overlay and then calls setUp, which connects the list, the stack and the constraints.
 * Track data goes down from setAudioTracks to the selection view as option models; a pick comes
 * back through SelectionForwarder to didSelect, which unwraps the track.
 */
#include "ZelPlayerControlOverlayDefaultSettingsOverlay.hpp"

#include "zel/session/ZelMediaPlaybackControlable.hpp"

namespace zel {

using namespace platform::ui;

// The list holds its delegate strongly; the overlay is reached weakly so that the two do not
// keep each other.
class ZelPlayerControlOverlayDefaultSettingsOverlay::SelectionForwarder
    : public ZelPlayerSettingsOverlaySelectionViewDelegate {
public:
    explicit SelectionForwarder(std::weak_ptr<ZelPlayerControlOverlayDefaultSettingsOverlay> o)
        : overlay_(std::move(o)) {}
    // A pick that arrives after the overlay is gone is dropped.
    void didSelectOption(const std::shared_ptr<ZelSettingsOptionModel>& option) override {
        if (auto overlay = overlay_.lock())
            overlay->didSelect(option);
    }

private:
    std::weak_ptr<ZelPlayerControlOverlayDefaultSettingsOverlay> overlay_;
};

ZelPlayerControlOverlayDefaultSettingsOverlay::ZelPlayerControlOverlayDefaultSettingsOverlay()
    : ZelPlayerControlLayerOverlay(Rect{}), selectionViewStackView_(StackView::create()),
      audioTrackSelectionView_(ZelPlayerSettingsOverlaySelectionView::create()) {}

std::shared_ptr<ZelPlayerControlOverlayDefaultSettingsOverlay>
ZelPlayerControlOverlayDefaultSettingsOverlay::create(
    const std::shared_ptr<ZelMediaPlaybackControlable>& controlable) {
    auto overlay = makeOverlay<ZelPlayerControlOverlayDefaultSettingsOverlay>();
    // Separate from the constructor because setUp calls shared(), which needs the finished object
    // to be owned by a shared pointer already.
    overlay->setUp(controlable);
    return overlay;
}

void ZelPlayerControlOverlayDefaultSettingsOverlay::setUp(
    const std::shared_ptr<ZelMediaPlaybackControlable>& controlable) {
    audioTrackSelectionView_->setDelegate(std::make_shared<SelectionForwarder>(
        std::static_pointer_cast<ZelPlayerControlOverlayDefaultSettingsOverlay>(shared())));
    controlable_ = controlable;
    addSubview(selectionViewStackView_);
    selectionViewStackView_->addArrangedSubview(audioTrackSelectionView_);
    setupLayoutConstraints();
}

void ZelPlayerControlOverlayDefaultSettingsOverlay::setupLayoutConstraints() {
    auto guide = safeAreaLayoutGuide();
    auto& stack = *selectionViewStackView_;
    stack.setAxis(LayoutAxis::vertical);
    stack.setDistribution(StackDistribution::equalSpacing);
    stack.setAlignment(StackAlignment::fill);
    stack.setTranslatesAutoresizingMaskIntoConstraints(false);
    audioTrackSelectionView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The constraints are only collected here; layoutSubviews activates them. The stack is centred
    // vertically on the overlay itself, while its sides keep 20 points from the safe area.
    layoutConstraints_ = {
        stack.leadingAnchor().constraintEqualTo(guide->leadingAnchor(), 20),
        stack.centerYAnchor().constraintEqualTo(centerYAnchor()),
        stack.trailingAnchor().constraintEqualTo(guide->trailingAnchor(), -20),
        audioTrackSelectionView_->widthAnchor().constraintEqualTo(stack.widthAnchor()),
    };
}

void ZelPlayerControlOverlayDefaultSettingsOverlay::layoutSubviews() {
    // Done before the base class lays out, so that the constraints are in force for that pass.
    // This runs again with each layout pass on the same stored list.
    LayoutConstraint::activate(layoutConstraints_);
    ZelPlayerControlLayerOverlay::layoutSubviews();
}

void ZelPlayerControlOverlayDefaultSettingsOverlay::setAudioTracks(
    std::optional<std::vector<ZelMediaAudioTrack>> tracks) {
    audioTracks_ = std::move(tracks);
    // No value and an empty list stay different: without tracks the view gets no options at all,
    // while an empty track list gives it an empty option list.
    std::optional<ZelPlayerSettingsOverlaySelectionView::Options> options;
    if (audioTracks_) {
        options.emplace();
        for (const auto& track : *audioTracks_)
            options->push_back(std::make_shared<ZelMediaAudioTrackOption>(track));
    }
    audioTrackSelectionView_->setOptions(std::move(options));
    // The options are set before the reload, so the reload shows the new ones. The collection view
    // can be null, and then there is nothing to reload.
    if (const auto& list = audioTrackSelectionView_->collectionView())
        list->reloadData();
}

void ZelPlayerControlOverlayDefaultSettingsOverlay::setCustomMessageProvider(
    std::shared_ptr<ZelCustomMessageProvider> provider) {
    // Copied first and moved second; the other way round the field would end up null.
    customMessageProvider_ = provider;
    audioTrackSelectionView_->setCustomMessageProvider(std::move(provider));
}

void ZelPlayerControlOverlayDefaultSettingsOverlay::didSelect(
    const std::shared_ptr<ZelSettingsOptionModel>& option) {
    // The delegate passes the general option type. An option that is not an audio track gives null
    // here and is ignored, as is a pick after the playback target has gone.
    auto track = std::dynamic_pointer_cast<ZelMediaAudioTrackOption>(option);
    auto controlable = controlable_.lock();
    if (track && controlable)
        controlable->selectAudioTrack(track->track());
}

} // namespace zel
