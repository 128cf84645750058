#pragma once

namespace zel {

/// The method of an HTTP exchange of the component (the heartbeat's requests among them).
enum class ZelUrlRequestMethod { post, get };

/// "POST" or "GET".
const char* rawValue(ZelUrlRequestMethod method);

} // namespace zel
