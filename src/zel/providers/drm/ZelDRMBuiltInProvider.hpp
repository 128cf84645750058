#pragma once

#include "zel/config/ZelDRM.hpp"
#include "zel/providers/ZelDRMProvider.hpp"

#include <memory>
#include <string_view>

namespace zel {

/// The key-server provider that every DRM factory registers under its own name and makes for
/// every name nobody registered.
struct ZelDRMBuiltInProvider {
    static constexpr std::string_view type = "verimatrix";
    static std::shared_ptr<ZelDRMProvider> make(const std::shared_ptr<ZelDRM>& drm);
};

} // namespace zel
