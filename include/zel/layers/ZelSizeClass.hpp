#pragma once

#include "zel/platform/ui/Geometry.hpp"

#include <memory>

namespace zel {

/// The player's size in points and its class, by which layers pick their layout. A published
/// instance is never changed: every new size is a new instance, shared by all layers.
class ZelSizeClass {
public:
    enum class SmartType {
        thumb,
        compactPortrait,
        regularPortrait,
        smallLandscape,
        compactLandscape,
        regularLandscape,
        unknown
    };

    explicit ZelSizeClass(platform::ui::Size size = {}) : size(size) {}
    static std::shared_ptr<ZelSizeClass> create(platform::ui::Size size = {}) {
        return std::make_shared<ZelSizeClass>(size);
    }

    platform::ui::Size size;

    SmartType smartType() const;
    /// Width 1, height = width / height of `size` (no guard against a zero height).
    platform::ui::Size widthHeightRelation() const;
    /// Width = height / width of `size`, height 1 (no guard against a zero width).
    platform::ui::Size heightWidthRelationn() const;
};

} // namespace zel
