#pragma once

#include "zel/platform/ui/View.hpp"

#include <memory>

namespace zel {

namespace platform::ui {
class Label;
}

/// A heading of the endscreen: one line of text over a 1 pt rule.
class EndscreenLabel : public platform::ui::View {
public:
    static std::shared_ptr<EndscreenLabel> create();

    const std::shared_ptr<platform::ui::Label>& textLabel() const { return textLabel_; }
    const platform::ui::ViewPtr& separator() const { return separator_; }

    std::string typeName() const override { return "EndscreenLabel"; }

protected:
    friend class platform::ui::View;
    explicit EndscreenLabel(const platform::ui::Rect& frame);

private:
    void composeConstraints();

    const std::shared_ptr<platform::ui::Label> textLabel_;
    const platform::ui::ViewPtr separator_;
};

} // namespace zel
