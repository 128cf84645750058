#pragma once

#include <optional>
#include <string>

namespace zel::platform::ads {

struct VastMacroValues {
    std::optional<int> errorCode;
    std::optional<double> contentPlayhead;
    std::string assetUri;
    /// Why a verification script was not run (verificationNotExecuted beacons).
    std::optional<int> reason;
};

/// Fills the VAST macros of a tracking URL: [ERRORCODE], [CACHEBUSTING], [CONTENTPLAYHEAD]
/// (and its VAST 4 name [MEDIAPLAYHEAD]), [ASSETURI], [TIMESTAMP], [REASON]. Values are
/// percent-encoded; macros without a value become empty.
std::string fillVastMacros(std::string url, const VastMacroValues& values);

} // namespace zel::platform::ads
