#pragma once

#include "zel/platform/ui/Bitmap.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zel::test {

/// Compares `actual` with the reference `tests/data/golden/<name>.png`: every channel of every
/// pixel (alpha-weighted) within `tolerance` of 255. With ZEL_UPDATE_GOLDEN=1 in the
/// environment the reference is written instead, so references change only on purpose. On a
/// mismatch the rendered picture is left in the temporary directory for a look.
::testing::AssertionResult matchesGolden(const platform::ui::Bitmap& actual,
                                         const std::string& name, int tolerance = 8);

} // namespace zel::test
