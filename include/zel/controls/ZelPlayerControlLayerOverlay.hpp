#pragma once

#include "zel/layers/ZelPlayerLayer.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/View.hpp"

#include <functional>
#include <memory>

namespace zel {

/// The base of overlays shown above the controls and closed by their own button in the top
/// trailing corner (settings, channel chooser, endscreen, feature access). It dims what lies
/// beneath. Subclasses are made through `makeOverlay<T>(...)`, which finishes the set-up
/// that needs the view to have an owner.
class ZelPlayerControlLayerOverlay : public platform::ui::View, public virtual ZelPlayerLayer {
public:
    static std::shared_ptr<ZelPlayerControlLayerOverlay>
    create(const platform::ui::Rect& frame = {}) {
        return makeOverlay<ZelPlayerControlLayerOverlay>(frame);
    }

    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) override {
        sizeClass_ = std::move(sizeClass);
    }

    /// What the owner wants done when the viewer closes the overlay; cleared by `reset()`.
    std::function<void(ZelPlayerControlLayerOverlay&)> onDismiss;

    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    void setCloseButton(std::shared_ptr<platform::ui::Button> button) {
        closeButton_ = std::move(button);
    }

    /// Target of the close button: calls `onDismiss`, then `reset()`.
    void didClick(platform::ui::Control& button);
    void reset() override { onDismiss = nullptr; }

    std::string typeName() const override { return "ZelPlayerControlLayerOverlay"; }

protected:
    friend class platform::ui::View;
    explicit ZelPlayerControlLayerOverlay(const platform::ui::Rect& frame);

    template <class T, class... Args> static std::shared_ptr<T> makeOverlay(Args&&... args) {
        auto overlay = View::make<T>(std::forward<Args>(args)...);
        overlay->setupCloseButton();
        return overlay;
    }
    void setupCloseButton();

private:
    std::shared_ptr<ZelSizeClass> sizeClass_;
    std::shared_ptr<platform::ui::Button> closeButton_;
};

} // namespace zel
