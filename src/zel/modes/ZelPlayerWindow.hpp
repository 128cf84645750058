#pragma once

#include "zel/platform/ui/Window.hpp"

namespace zel {

/// A window that lets touches through to the windows below while its controller presents
/// nothing.
class ZelPlayerWindow : public platform::ui::Window {
public:
    static std::shared_ptr<ZelPlayerWindow> create(const platform::ui::Rect& frame) {
        return View::make<ZelPlayerWindow>(frame);
    }

    std::shared_ptr<platform::ui::View> hitTest(platform::ui::Point point) override;
    std::string typeName() const override { return "ZelPlayerWindow"; }

protected:
    friend class platform::ui::View;
    explicit ZelPlayerWindow(const platform::ui::Rect& frame) : Window(frame) {}
};

} // namespace zel
