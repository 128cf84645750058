#pragma once

#include "CollectionViewTagLayout.hpp"
#include "ZelSettingsOptionModel.hpp"
#include "zel/platform/ui/Label.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace zel {

class ZelCustomMessageProvider;

class ZelPlayerSettingsOverlaySelectionViewDelegate {
public:
    virtual ~ZelPlayerSettingsOverlaySelectionViewDelegate() = default;
    /// The option the viewer tapped, as it stands in the list.
    virtual void didSelectOption(const std::shared_ptr<ZelSettingsOptionModel>& option) = 0;
};

/// A caption over a list of options laid out as tags: left aligned, wrapped into as many rows
/// as needed, the list as tall as its rows. Its natural height is what caption and rows need,
/// so its owner sizes it by its content. A tap is told to the delegate; the view marks no
/// selection itself (the look changes when the owner supplies new options).
class ZelPlayerSettingsOverlaySelectionView : public platform::ui::View,
                                              public platform::ui::CollectionViewDataSource,
                                              public platform::ui::CollectionViewDelegate {
public:
    using Options = std::vector<std::shared_ptr<ZelSettingsOptionModel>>;

    static constexpr const char* kCellIdentifier = "OptionCell";
    static constexpr const char* kAlternativeAudio = "PLAYER_MESSAGE_ALTERNATIVE_AUDIO_TRACKS";

    static std::shared_ptr<ZelPlayerSettingsOverlaySelectionView>
    create(const platform::ui::Rect& frame = {});

    const std::optional<Options>& options() const { return options_; }
    /// Stored only: the owner reloads the list after changing it.
    void setOptions(std::optional<Options> options) { options_ = std::move(options); }

    /// Held strongly.
    const std::shared_ptr<ZelPlayerSettingsOverlaySelectionViewDelegate>& delegate() const {
        return delegate_;
    }
    void setDelegate(std::shared_ptr<ZelPlayerSettingsOverlaySelectionViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    const std::shared_ptr<ZelCustomMessageProvider>& customMessageProvider() const {
        return customMessageProvider_;
    }
    /// Re-labels the caption at once: the video's own text when it has one, else the
    /// localised one.
    void setCustomMessageProvider(std::shared_ptr<ZelCustomMessageProvider> provider);

    const std::shared_ptr<platform::ui::Label>& categoryLabel() const { return categoryLabel_; }
    const std::shared_ptr<platform::ui::CollectionView>& collectionView() const {
        return collectionView_;
    }
    void setCollectionView(std::shared_ptr<platform::ui::CollectionView> view) {
        collectionView_ = std::move(view);
    }

    /// The frame's width; the list's top plus its content's height.
    platform::ui::Size intrinsicContentSize() const override;
    void layoutSubviews() override;

    std::size_t numberOfItems(platform::ui::CollectionView& view) override;
    platform::ui::CollectionViewCellPtr cellForItem(platform::ui::CollectionView& view,
                                                    std::size_t item) override;
    void didSelectItem(platform::ui::CollectionView& view, std::size_t item) override;

    std::string typeName() const override { return "ZelPlayerSettingsOverlaySelectionView"; }

protected:
    friend class platform::ui::View;
    explicit ZelPlayerSettingsOverlaySelectionView(const platform::ui::Rect& frame);

    virtual void createCollectionView();

private:
    void setUp();
    void setupLayout();
    std::shared_ptr<ZelSettingsOptionModel> optionAt(std::size_t item) const;

    std::optional<Options> options_;
    std::shared_ptr<ZelPlayerSettingsOverlaySelectionViewDelegate> delegate_;
    std::shared_ptr<ZelCustomMessageProvider> customMessageProvider_;
    const std::shared_ptr<platform::ui::Label> categoryLabel_;
    std::shared_ptr<platform::ui::CollectionView> collectionView_;
    platform::ui::Size published_{-1, -1};
};

} // namespace zel
