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
    const auto text = request.dump();
    return Data(text.begin(), text.end());
}

std::optional<Data> keyFrom(const Data& response, const Data& keyId) {
    const auto json = nlohmann::json::parse(response.begin(), response.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto keys = json.find("keys");
    if (keys == json.end() || !keys->is_array())
        return std::nullopt;
    for (const auto& key : *keys) {
        if (!key.is_object())
            continue;
        const auto kty = key.find("kty");
        const auto kid = key.find("kid");
        const auto k = key.find("k");
        if (kty == key.end() || kid == key.end() || k == key.end() || !kty->is_string() ||
            !kid->is_string() || !k->is_string() || *kty != "oct")
            continue;
        // Key ids compare as bytes: padding is optional in the URL alphabet.
        const auto id = base64Decode(kid->get_ref<const std::string&>(), Base64Alphabet::url);
        if (!id || *id != keyId)
            continue;
        auto bytes = base64Decode(k->get_ref<const std::string&>(), Base64Alphabet::url);
        if (bytes && bytes->size() == kKeyBytes)
            return bytes;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace zel::platform::av::ClearKey
