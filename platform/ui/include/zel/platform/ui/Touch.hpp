#pragma once

#include "zel/platform/ui/Geometry.hpp"

#include <memory>
#include <vector>

namespace zel::platform::ui {

class View;

enum class TouchPhase { began, moved, stationary, ended, cancelled };

/// One finger on the screen. Locations are kept in the root view's coordinates.
struct Touch {
    std::weak_ptr<View> view;
    std::weak_ptr<View> root;
    Point rootLocation;
    Point previousRootLocation;
    TouchPhase phase = TouchPhase::began;
    int tapCount = 1;
    double timestamp = 0;

    /// The location in `in`'s coordinates; a null view means the root's.
    Point location(const View* in) const;
    Point previousLocation(const View* in) const;
};

using TouchList = std::vector<std::shared_ptr<Touch>>;

} // namespace zel::platform::ui
