#pragma once

#include "zel/layers/ZelLayerType.hpp"
#include "zel/modes/ZelPlayerModeObserver.hpp"
#include "zel/platform/ui/View.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

namespace platform::av {
class MediaPlayer;
}
namespace platform::rx {
class DisposeBag;
}
class ZelPlayerContentView;
class ZelPlayerControlLayer;
class ZelPlayerLayerView;

/// Owns a player's view stack: the host view that the mode places, a content view that fills
/// it and publishes the size class, and every layer, registered by type. The type alone
/// decides a layer's place; every layer is pinned to the content view.
///
/// A view is registered once: inserting a registered view again moves it to its new place
/// and type. A view that is inserted again while its animated removal still fades stays.
class ZelLayerManager : public ZelPlayerModeObserver,
                        public std::enable_shared_from_this<ZelLayerManager> {
public:
    using Completion = std::function<void()>;
    using Registry = std::map<ZelLayerType, std::vector<platform::ui::ViewPtr>>;

    static constexpr double fadeDuration = 0.5;
    static constexpr double adContainerFadeDuration = 0.33;

    static std::shared_ptr<ZelLayerManager> create();
    ~ZelLayerManager() override;
    ZelLayerManager(const ZelLayerManager&) = delete;
    ZelLayerManager& operator=(const ZelLayerManager&) = delete;

    const platform::ui::ViewPtr& playerView() const { return playerView_; }
    const std::shared_ptr<ZelPlayerLayerView>& playerLayerView() const { return playerLayerView_; }
    /// The registry, read-only: per type the views in insertion order, no empty lists.
    const Registry& sublayer() const { return sublayer_; }

    void updateWithPlayer(std::shared_ptr<platform::av::MediaPlayer> player);
    /// Makes the control layer's view the only view of type `defaultControlLayer`; a layer
    /// without a view changes nothing.
    void updateWithOverlay(const std::shared_ptr<ZelPlayerControlLayer>& overlay);

    /// The views of `type`, or none when it has none.
    std::optional<std::vector<platform::ui::ViewPtr>> layers(ZelLayerType type) const;

    /// Animated: alpha 0, then a 0.5 s fade in and the completion at its end. Otherwise
    /// alpha 1 and the completion before this returns.
    void insert(const platform::ui::ViewPtr& view, ZelLayerType type,
                std::optional<bool> animated = std::nullopt, Completion completion = {});
    /// A view not registered under `type` is left alone and the completion not called.
    void removeLayer(const platform::ui::ViewPtr& view, ZelLayerType type, bool animated,
                     Completion completion = {});
    void removeLayers(ZelLayerType type, bool animated);
    void showLayers(ZelLayerType type, bool animated, Completion completion = {});
    void hideLayers(ZelLayerType type, bool animated, Completion completion = {});
    void hideLayer(const platform::ui::ViewPtr& view, bool animated, Completion completion = {});
    void showLayer(const platform::ui::ViewPtr& view, bool animated, Completion completion = {});

    /// Takes away a session's layers; the player layer view and the dismiss layers stay.
    void reset();
    /// Final teardown: nothing stays in the stack.
    void release();

    void didFinishPresenting(ZelPlayerMode& mode) override;
    void willChangeToFullscreen(ZelPlayerMode& mode) override;
    void didChangeToFullscreen(ZelPlayerMode& mode) override;
    void willChangeToInline(ZelPlayerMode& mode) override;
    void didChangeToInline(ZelPlayerMode& mode) override;

private:
    enum class AnimationType { remove, insert };

    ZelLayerManager();
    void subscribeToSizeClassChange();
    void addLayer(ZelLayerType type, const platform::ui::ViewPtr& view);
    /// A copy of the registry's views in stack order of their types: layers called from it
    /// may change the registry.
    std::vector<platform::ui::ViewPtr>
    registeredViews(std::optional<ZelLayerType> except = std::nullopt) const;
    bool isRegistered(const platform::ui::View* view) const;
    void unregister(const platform::ui::View* view);
    void fadeOutAndRemove(const platform::ui::ViewPtr& view, Completion completion);
    void updateAdContainerVisibillity(AnimationType type);
    static void composeLayoutConstraintsFor(const platform::ui::ViewPtr& view,
                                            const platform::ui::ViewPtr& referenceView);
    static void animateLayer(AnimationType type, const platform::ui::ViewPtr& view, double duration,
                             Completion completion);

    std::unique_ptr<platform::rx::DisposeBag> disposeBag_;
    platform::ui::ViewPtr playerView_;
    std::shared_ptr<ZelPlayerContentView> contentView_;
    std::shared_ptr<ZelPlayerLayerView> playerLayerView_;
    Registry sublayer_;
    /// Views whose animated removal still fades, with the number of that removal: a later
    /// insertion cancels the pull-out at the end of the fade.
    std::map<const platform::ui::View*, std::uint64_t> fadingRemovals_;
    std::uint64_t removalSerial_ = 0;
};

} // namespace zel
