#pragma once

#include "zel/platform/Url.hpp"

namespace zel {

/// Stream URLs come from outside (documents, services). Only absolute http and https URLs with
/// a host may reach the media pipeline, and only as one URI value.
inline bool isPlayableStreamUrl(const platform::Url& url) {
    return url.isAbsolute() && url.isWebAddress() && url.host() && !url.host()->empty();
}

} // namespace zel
