#pragma once

#include "zel/config/ZelPlayerColors.hpp"
#include "zel/controls/ZelPlayerControlBindingRecord.hpp"
#include "zel/session/ZelMediaSessionTypes.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform {
class Url;
}
namespace zel::platform::ui {
class Label;
class ProgressView;
} // namespace zel::platform::ui

namespace zel {

class ZelControlBindingPlayerAccess;
class ZelMediaPlaybackStreamData;
class ZelMultistateButton;
class ZelMultistateLabel;
class ZelPlayerControlValueProvider;
class ZelPlayerControlsScheme;
class ZelSlider;

/// How the view modifier reaches the bound controls: the binding answers from its binder.
class ZelPlayerControlViewModifierDelegate {
public:
    virtual ~ZelPlayerControlViewModifierDelegate() = default;
    /// The records of these kinds, in binding order whatever the order of `types`.
    virtual std::vector<ZelPlayerControlBindingRecord>
    boundControls(const std::vector<ZelPlayerControlType>& types) const = 0;
    /// The skin colours the binding holds; none when none were set.
    virtual std::optional<ZelPlayerColors> playerColors() const = 0;
};

/// Keeps the bound controls up to date. It holds no controls: each update names the kinds it
/// concerns, asks the delegate for their records and changes each control, in binding order.
/// A control of another class under a kind is skipped by the typed updates. Without a
/// delegate every lookup finds nothing.
class ZelPlayerControlViewModifier {
public:
    using Scheme = std::shared_ptr<ZelPlayerControlsScheme>;
    using StreamData = std::shared_ptr<ZelMediaPlaybackStreamData>;

    ZelPlayerControlViewModifier() = default;
    virtual ~ZelPlayerControlViewModifier() = default;

    std::shared_ptr<ZelPlayerControlViewModifierDelegate> delegate() const {
        return delegate_.lock();
    }
    /// Held weakly.
    void setDelegate(const std::shared_ptr<ZelPlayerControlViewModifierDelegate>& delegate) {
        delegate_ = delegate;
    }
    const std::shared_ptr<ZelPlayerControlValueProvider>& valueProvider() const {
        return valueProvider_;
    }
    void setValueProvider(std::shared_ptr<ZelPlayerControlValueProvider> provider) {
        valueProvider_ = std::move(provider);
    }

    // Lookups. The records are read once, before the first call of `update`, so an update
    // that binds or unbinds does not change which controls this pass visits.
    void updateViews(const std::vector<ZelPlayerControlType>& types,
                     const std::function<void(platform::ui::View&)>& update) const;
    /// `updateViews(controlTypes:update:)` with each record's formatter.
    void
    updateViewsWithFormatter(const std::vector<ZelPlayerControlType>& types,
                             const std::function<void(const std::shared_ptr<platform::ui::View>&,
                                                      const ZelMetaDataFormatter&)>& update) const;
    void updateButtons(const std::vector<ZelPlayerControlType>& types,
                       const std::function<void(ZelMultistateButton&)>& update) const;
    void updateLabels(const std::vector<ZelPlayerControlType>& types,
                      const std::function<void(platform::ui::Label&)>& update) const;
    void updateProgressSliders(const std::function<void(ZelSlider&)>& update) const;
    void updateProgressViews(const std::function<void(platform::ui::ProgressView&)>& update) const;

    // Updates.
    virtual void setupDefaults(const std::shared_ptr<ZelControlBindingPlayerAccess>& player);
    virtual void initializeControls(const StreamData& streamData);
    virtual void updatePlayPauseButtons(bool isPlaying);
    virtual void setupPlayPauseButton(ZelMultistateButton& button,
                                      const StreamData& streamData) const;
    virtual void setupProgressSlider(ZelSlider& slider, const StreamData& streamData,
                                     const Scheme& controlsScheme) const;
    virtual void updateProgressElements(float percent);
    virtual void updateVodLabels(std::optional<float> percent);
    virtual void updateLiveLabels(std::optional<float> percent);
    virtual void updateLiveButton(float offset);
    virtual void hideViews(const std::vector<ZelPlayerControlType>& types);
    virtual void showViews(const std::vector<ZelPlayerControlType>& types);
    virtual void updateSeekControls(const Scheme& playerControlsScheme);
    /// `updateProgressSliders(playerControlsScheme:)`.
    virtual void updateProgressSlidersForScheme(const Scheme& playerControlsScheme);
    virtual void enableProgressSliders();
    virtual void disableProgressSliders();
    virtual void updateLoadingViews(bool isLoading);
    virtual void updateVolumeControls(float volume);
    virtual void updateOutputChannelLabels(ZelMediaSessionOutputChannel outputChannel);
    virtual void
    updateOutputChannelLabel(ZelMultistateLabel& label,
                             std::optional<ZelMediaSessionOutputChannel> outputChannel) const;
    virtual void updateTitleLabels(const std::string& title);
    virtual void updateSubtitleLabels(const std::string& subtitle);
    virtual void updateThumbNailImageViews(const platform::Url& imageUrl);
    virtual void updateMetaDataViews(const ZelPlayerConfigMetaData& metaData);
    /// `update(labelText:from:)`: no text clears the labels.
    virtual void updateLabelText(const std::optional<std::string>& text, ZelPlayerControlType type);

private:
    std::vector<ZelPlayerControlBindingRecord>
    records(const std::vector<ZelPlayerControlType>& types) const;

    std::weak_ptr<ZelPlayerControlViewModifierDelegate> delegate_;
    std::shared_ptr<ZelPlayerControlValueProvider> valueProvider_;
};

} // namespace zel
