#pragma once

#include "zel/controls/ZelLoadingView.hpp"
#include "zel/platform/ui/Slider.hpp"
#include "zel/platform/ui/View.hpp"

namespace zel {

/// The built-in loading indicator: the platform's white spinner filling the view. Touches pass
/// through to the views beneath.
class ZelLoadingViewDefault : public platform::ui::View, public ZelLoadingView {
public:
    static std::shared_ptr<ZelLoadingViewDefault> create(const platform::ui::Rect& frame = {});

    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) override;

    /// Stored only: the spinner keeps its own default and hides whenever it is stopped.
    bool hidesWhenStopped() const override { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides) override { hidesWhenStopped_ = hides; }
    void startAnimating() override { indicatorView_->startAnimating(); }
    void stopAnimating() override { indicatorView_->stopAnimating(); }
    /// Does nothing.
    void reset() override {}

    /// Owners may reach the spinner directly (to colour it, say).
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& indicatorView() const {
        return indicatorView_;
    }

    std::string typeName() const override { return "ZelLoadingViewDefault"; }

protected:
    friend class platform::ui::View;
    explicit ZelLoadingViewDefault(const platform::ui::Rect& frame);
    virtual void setupLayoutConstraints();

private:
    std::shared_ptr<platform::ui::ActivityIndicatorView> indicatorView_;
    std::shared_ptr<ZelSizeClass> sizeClass_;
    bool hidesWhenStopped_ = true;
};

} // namespace zel
