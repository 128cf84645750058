#pragma once

#include "zel/platform/ui/View.hpp"

#include <memory>

namespace zel::platform::ads {

/// The view ads are drawn into. The ads manager adds its own views to it while an ad plays
/// and takes them away when the ad is over.
class AdDisplayContainer {
public:
    static std::shared_ptr<AdDisplayContainer> create(ui::ViewPtr adContainer) {
        return std::shared_ptr<AdDisplayContainer>(new AdDisplayContainer(std::move(adContainer)));
    }
    const ui::ViewPtr& adContainer() const { return adContainer_; }

private:
    explicit AdDisplayContainer(ui::ViewPtr view) : adContainer_(std::move(view)) {}
    ui::ViewPtr adContainer_;
};

} // namespace zel::platform::ads
