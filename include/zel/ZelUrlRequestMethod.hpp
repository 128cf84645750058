#pragma once

#include <optional>
#include <string_view>

namespace zel {

/// The method of an HTTP exchange of the component (the heartbeat's requests among them).
enum class ZelUrlRequestMethod { post, get };

/// "POST" or "GET".
const char* rawValue(ZelUrlRequestMethod method);
/// Exactly "POST" or "GET" (case-sensitive); none for any other text.
std::optional<ZelUrlRequestMethod> zelUrlRequestMethodFromRawValue(std::string_view text);

} // namespace zel
