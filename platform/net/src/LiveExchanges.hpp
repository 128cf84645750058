#pragma once

namespace zel::platform {

/// HTTP exchanges of the libcurl loader not yet destroyed, in flight or waiting to deliver;
/// for soaks and leak checks. Internal: not for hosts.
long liveHttpExchanges();

} // namespace zel::platform
