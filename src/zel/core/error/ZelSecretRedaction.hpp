#pragma once

#include "zel/JsonValue.hpp"

#include <string>
#include <string_view>

namespace zel {

// Technical error texts reach the error overlay and the host's observers, so they must never
// carry credentials. A key is secret when it is "authorization" or contains "token", "secret"
// or "password", in any letter case.

bool isSecretKey(std::string_view key);

/// The input data as text, keys in order, values rendered, secret values replaced by
/// "<redacted>" at any depth: ["authorization": "<redacted>", "id": 7].
std::string describeInputData(const JsonObject& data);

/// The text with the value after each quoted secret key and colon ("token": "abc") and after
/// each secret query key and equals sign (?token=abc) replaced by <redacted>.
std::string redactSecrets(std::string_view text);

} // namespace zel
