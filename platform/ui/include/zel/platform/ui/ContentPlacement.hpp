#pragma once

#include "zel/platform/ui/View.hpp"

namespace zel::platform::ui {

/// Where content of `size` is drawn inside `bounds` under `mode`. Modes that do not scale keep
/// the content's own size and pin it to the named edges; `redraw` stretches like
/// `scaleToFill`. Empty content fills the bounds.
Rect placeContent(ContentMode mode, Size size, const Rect& bounds);

} // namespace zel::platform::ui
