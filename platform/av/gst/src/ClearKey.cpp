/*
 * Makes the two things a ClearKey exchange starts with: a key id derived from the content id, and
 * the JSON request that asks for its key.
 */
#include "ClearKey.hpp"

#include "zel/platform/Base64.hpp"
#include "zel/platform/Sha256.hpp"
#include "zel/platform/av/MediaError.hpp"

#include <nlohmann/json.hpp>

namespace zel::platform::av::ClearKey {

namespace {

constexpr std::size_t kKeyBytes = 16;

} // namespace

Data keyIdFor(const Data& contentId) {
    auto digest = platform::sha256(contentId);
    // SHA-256 gives 32 bytes; the first 16 are kept.
    digest.resize(kKeyBytes);
    return digest;
}

Data licenceRequest(const Data& certificate, const Data& keyId) {
    if (certificate.empty())
        throw MediaException(
            {MediaErrorCode::contentIsNotAuthorized, "The application certificate is empty"});
    const nlohmann::json request = {
        {"kids", {base64Encode(keyId, Base64Alphabet::url)}},
        {"type", "temporary"},
        {"cert", base64Encode(sha256(certificate), Base64Alphabet::url)}};
    // nlohmann sorts object keys, so equal input gives equal bytes.
    const auto text = request.dump();
    return Data(text.begin(), text.end());
}

} // namespace zel::platform::av::ClearKey
