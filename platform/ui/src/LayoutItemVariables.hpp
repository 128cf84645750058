#pragma once

#include "zel/platform/ui/LayoutItem.hpp"
#include "zel/platform/ui/LinearSolver.hpp"

namespace zel::platform::ui {

/// A layout item's edges as the constraint solver's variables, in root coordinates.
struct LayoutItem::Variables {
    SolverVariable minX{"minX"}, minY{"minY"}, width{"width"}, height{"height"};
};

} // namespace zel::platform::ui
