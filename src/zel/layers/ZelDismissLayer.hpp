#pragma once

#include "zel/layers/ZelPlayerLayer.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/View.hpp"

#include <functional>

namespace zel {

/// A close button in the top trailing corner of a presented player. It covers the whole
/// player but takes only the touches on its button; its action runs at most once.
class ZelDismissLayer : public platform::ui::View, public ZelPlayerLayer {
public:
    static std::shared_ptr<ZelDismissLayer> create(std::function<void()> onDismiss);

    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) override {
        sizeClass_ = std::move(sizeClass);
    }
    /// Does nothing: the layer outlives the sessions of its player.
    void reset() override {}

    std::shared_ptr<platform::ui::View> hitTest(platform::ui::Point point) override;
    std::string typeName() const override { return "ZelDismissLayer"; }

protected:
    friend class platform::ui::View;
    explicit ZelDismissLayer(std::function<void()> onDismiss);

private:
    void setupConstraints();
    void dismissButtonClicked();

    std::shared_ptr<platform::ui::Button> dismissButton_;
    std::function<void()> dismissBlock_;
    std::shared_ptr<ZelSizeClass> sizeClass_;
    std::uint64_t actionId_ = 0;
};

} // namespace zel
