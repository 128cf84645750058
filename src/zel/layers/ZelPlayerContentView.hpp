#pragma once

#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/rx/ValueRelay.hpp"
#include "zel/platform/ui/View.hpp"

namespace zel {

/// Fills the player view and parents every layer; publishes a new size class whenever a
/// layout pass finds its frame size changed.
class ZelPlayerContentView : public platform::ui::View {
public:
    static std::shared_ptr<ZelPlayerContentView> create(const platform::ui::Rect& frame = {}) {
        return View::make<ZelPlayerContentView>(frame);
    }

    /// The current size class (0 × 0 at first); a subscriber gets it at once.
    const platform::rx::ValueRelay<std::shared_ptr<ZelSizeClass>>& sizeClass() const {
        return sizeClass_;
    }

    void layoutSubviews() override;
    std::string typeName() const override { return "ZelPlayerContentView"; }

protected:
    friend class platform::ui::View;
    explicit ZelPlayerContentView(const platform::ui::Rect& frame) : View(frame) {}

private:
    platform::rx::ValueRelay<std::shared_ptr<ZelSizeClass>> sizeClass_{ZelSizeClass::create()};
};

} // namespace zel
