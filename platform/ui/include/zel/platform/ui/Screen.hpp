#pragma once

#include "zel/platform/ui/Geometry.hpp"
#include "zel/platform/ui/TraitCollection.hpp"

#include <optional>

namespace zel::platform::ui {

/// The main screen. Its size is set in portrait; `bounds` follow the interface orientation, as
/// the platform's do, so they swap when the interface turns to landscape. Text sizes round up
/// to whole pixels of `scale` and images drawn in code are made at it.
struct Screen {
    static double scale();
    static void setScale(double scale);
    /// A phone in portrait, 375 × 667 at 2x, unless a test sets another (a tablet: 768 × 1024).
    static Size portraitSize();
    static void setPortraitSize(Size size);
    static Rect bounds();
    /// The main screen's size classes, asked anew at each call: a tablet is regular both ways;
    /// a phone is compact across and regular down in portrait, and compact down in landscape,
    /// where a phone at least 736 points long is regular across.
    static TraitCollection traitCollection();
    /// Fixes the answer of `traitCollection` (a test's device); none derives it again.
    static void setTraitCollectionOverride(std::optional<TraitCollection> traits);
    /// Back to the default phone, with derived size classes.
    static void reset();
};

} // namespace zel::platform::ui
