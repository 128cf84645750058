#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform::av {

/// The key messages of protected streams on this backend: a ClearKey licence request for
/// one key id, and the key read back from a ClearKey JSON Web Key set.
namespace ClearKey {

using Data = std::vector<std::uint8_t>;

/// The key id of a content id: the first 16 bytes of its SHA-256.
Data keyIdFor(const Data& contentId);

/// `{"kids":["<key id, base64url>"],"type":"temporary","cert":"<SHA-256 of the certificate,
/// base64url>"}`: the digest ties the request to the application certificate it was made
/// from. Throws MediaException for an empty certificate.
Data licenceRequest(const Data& certificate, const Data& keyId);

/// The 16-byte AES key for `keyId` in a key response (`{"keys":[{"kty":"oct","kid":...,
/// "k":...}]}`); none when the response holds no such key or is no key set.
std::optional<Data> keyFrom(const Data& response, const Data& keyId);

} // namespace ClearKey

} // namespace zel::platform::av
