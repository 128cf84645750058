#pragma once

namespace zel::platform::ui {

/// The raw values are the platform's.
enum class UserInterfaceSizeClass { unspecified = 0, compact = 1, regular = 2 };

/// The size classes of an environment: how much room there is across and down.
struct TraitCollection {
    UserInterfaceSizeClass horizontalSizeClass = UserInterfaceSizeClass::unspecified;
    UserInterfaceSizeClass verticalSizeClass = UserInterfaceSizeClass::unspecified;

    friend bool operator==(const TraitCollection&, const TraitCollection&) = default;
};

} // namespace zel::platform::ui
