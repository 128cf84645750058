#include "zel/providers/drm/ZelDRMParsersVerimatrix.hpp"

#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/platform/Base64.hpp"

#include <nlohmann/json.hpp>

namespace zel {

namespace {

nlohmann::json readObject(const std::vector<std::uint8_t>& data) {
    auto json = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw ZelParseError::unexpectedFormatException();
    return json;
}

/// A ClearKey JSON Web Key set holding at least one key the player can use: an "oct" key with a
/// key id and a 16-byte AES key, both in the URL alphabet.
bool isUsableKeySet(const nlohmann::json& json) {
    const auto keys = json.find("keys");
    if (keys == json.end() || !keys->is_array())
        return false;
    for (const auto& key : *keys) {
        if (!key.is_object())
            continue;
        const auto kty = key.find("kty");
        const auto kid = key.find("kid");
        const auto k = key.find("k");
        if (kty == key.end() || kid == key.end() || k == key.end() || !kty->is_string() ||
            !kid->is_string() || !k->is_string() || *kty != "oct")
            continue;
        const auto id = platform::base64Decode(kid->get_ref<const std::string&>(),
                                               platform::Base64Alphabet::url);
        const auto bytes =
            platform::base64Decode(k->get_ref<const std::string&>(), platform::Base64Alphabet::url);
        if (id && !id->empty() && bytes && bytes->size() == 16)
            return true;
    }
    return false;
}

} // namespace

std::string ZelDRMTokenParserVerimatrix::parse(const std::vector<std::uint8_t>& data) {
    const auto json = readObject(data);
    const auto body = json.find("data");
    if (body == json.end() || !body->is_object())
        throw ZelParseError::unexpectedFormatException();
    const auto token = body->find("token");
    if (token == body->end() || !token->is_string() || token->get_ref<const std::string&>().empty())
        throw ZelParseError::unexpectedFormatException();
    return token->get<std::string>();
}

std::vector<std::uint8_t>
ZelDRMLicenseParserVerimatrix::parse(const std::vector<std::uint8_t>& data) {
    const auto json = readObject(data);
    const auto ckc = json.find("ckc");
    if (ckc == json.end() || !ckc->is_string()) {
        // The key server may answer with the key response itself.
        if (isUsableKeySet(json))
            return data;
        throw ZelParseError::unexpectedFormatException();
    }
    auto bytes = platform::base64Decode(ckc->get_ref<const std::string&>());
    if (!bytes || bytes->empty())
        throw ZelParseError::unexpectedFormatException();
    return std::move(*bytes);
}

} // namespace zel
