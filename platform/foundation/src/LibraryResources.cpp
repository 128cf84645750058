#include "zel/platform/LibraryResources.hpp"

#include <dlfcn.h>

namespace zel::platform {

namespace {

// The file this code was loaded from: the shared library, or the program a static library
// was linked into. Either way the install layout puts the resources one level up.
std::filesystem::path loadedFrom() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libraryResourcesDirectory), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    auto path = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::filesystem::path() : path;
}

} // namespace

std::filesystem::path libraryResourcesDirectory() {
    std::error_code ec;
    if (auto binary = loadedFrom(); !binary.empty()) {
        const auto folder = binary.parent_path();
        for (const auto& candidate : {folder / ZEL_INSTALLED_RESOURCES_FROM_LIBDIR,
                                      folder / ".." / "share" / "zelplayer" / "resources"}) {
            if (std::filesystem::is_directory(candidate, ec))
                return candidate.lexically_normal();
        }
    }
    // A static library cannot see where it was installed from the program it is linked
    // into, so it remembers the prefix it was built for.
    for (const std::filesystem::path candidate : {ZEL_INSTALLED_RESOURCES_DIR, ZEL_RESOURCES_DIR}) {
        if (std::filesystem::is_directory(candidate, ec))
            return candidate;
    }
    return {};
}

} // namespace zel::platform
