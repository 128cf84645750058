#pragma once

#include "zel/platform/ui/Slider.hpp"
#include "zel/platform/ui/View.hpp"

namespace zel {

/// The view the ad provider renders into: a container that fills it and a centred spinner
/// above it. Stacked as type `ad`; not a `ZelPlayerLayer`.
class ZelAdLayer : public platform::ui::View {
public:
    static std::shared_ptr<ZelAdLayer> create(const platform::ui::Rect& frame = {});

    const platform::ui::ViewPtr& adContainer() const { return adContainer_; }
    void setAdContainer(platform::ui::ViewPtr container) { adContainer_ = std::move(container); }

    /// Black behind the ad while a slot runs, clear otherwise.
    void addBackgroundColor();
    void removeBackgroundColor();
    void startLoadingAnimation();
    void stopLoadingAnimation();

    std::string typeName() const override { return "ZelAdLayer"; }

protected:
    friend class platform::ui::View;
    explicit ZelAdLayer(const platform::ui::Rect& frame);

private:
    void setupConstraints();

    platform::ui::ViewPtr adContainer_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> loadingIndicator_;
};

} // namespace zel
