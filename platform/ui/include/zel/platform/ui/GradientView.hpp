#pragma once

#include "zel/platform/ui/View.hpp"

#include <vector>

namespace zel::platform::ui {

enum class GradientType { axial, radial };

/// A view whose layer is a gradient. Points are in the unit square of the bounds ((0,0) top
/// left); a radial gradient runs from `startPoint` outwards to an ellipse through `endPoint`.
/// Without locations the colours are spread evenly.
class GradientView : public View {
public:
    static std::shared_ptr<GradientView> create(const Rect& frame = {}) {
        return View::make<GradientView>(frame);
    }

    std::vector<Color> colors;
    std::vector<double> locations;
    Point startPoint{0.5, 0};
    Point endPoint{0.5, 1};
    GradientType type = GradientType::axial;

    std::string typeName() const override { return "GradientView"; }

protected:
    friend class View;
    explicit GradientView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }
};

} // namespace zel::platform::ui
