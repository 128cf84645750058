#pragma once

#include "zel/JsonValue.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/rx/Single.hpp"

namespace zel {

/// A named source of the stream URL. A type is registered with the builder under its static
/// `type` (a `std::string_view`) and must be default-constructible; each URL asset makes one
/// provider and asks it again at every refresh.
class ZelStreamUrlProvider {
public:
    virtual ~ZelStreamUrlProvider() = default;

    /// Starts nothing until subscribed; each subscription runs once and yields one URL or one
    /// error (a `ZelError` for every failure the built-in providers detect themselves).
    virtual platform::rx::Single<platform::Url> streamUrl(const JsonObject& data) = 0;
};

} // namespace zel
