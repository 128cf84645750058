#pragma once

#include "zel/platform/rx/Single.hpp"

#include <cstdint>
#include <vector>

namespace zel {

/// A client of a key server for protected streams. A type is registered with the builder under
/// its static `type` (a `std::string_view`) and must be constructible from the video's
/// `std::shared_ptr<ZelDRM>`.
class ZelDRMProvider {
public:
    using Bytes = std::vector<std::uint8_t>;

    virtual ~ZelDRMProvider() = default;

    /// The application certificate.
    virtual platform::rx::Single<Bytes> certificate() = 0;
    /// Sends the key request made from the certificate (`spcData`) and yields the key response.
    virtual platform::rx::Single<Bytes> contentKeyContext(const Bytes& spcData) = 0;
};

} // namespace zel
