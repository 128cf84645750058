#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel::platform::av {

/// The key request of protected streams on this backend: a ClearKey licence request for one
/// key id. The key comes back in a key set (ClearKeySet).
namespace ClearKey {

using Data = std::vector<std::uint8_t>;

/// The key id of a content id: the first 16 bytes of its SHA-256.
Data keyIdFor(const Data& contentId);

/// `{"kids":["<key id, base64url>"],"type":"temporary","cert":"<SHA-256 of the certificate,
/// base64url>"}`: the digest ties the request to the application certificate it was made
/// from. Throws MediaException for an empty certificate.
Data licenceRequest(const Data& certificate, const Data& keyId);

} // namespace ClearKey

} // namespace zel::platform::av
