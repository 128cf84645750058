/*
 * Turns key-server replies into a token or key bytes, and throws the same parse error for every
 * body it cannot use. Both parsers first require a JSON object, then check the type of a field
 * before reading it.
 */
#include "zel/providers/drm/ZelDRMParsersVerimatrix.hpp"

#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/platform/Base64.hpp"
#include "zel/platform/av/ClearKeySet.hpp"

#include <nlohmann/json.hpp>

namespace zel {

namespace {

nlohmann::json readObject(const std::vector<std::uint8_t>& data) {
    // With exceptions turned off, malformed or empty input comes back as a discarded value; valid
    // JSON that is no object, such as [1], is refused too.
    auto json = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw ZelParseError::unexpectedFormatException();
    return json;
}

} // namespace

std::string ZelDRMTokenParserVerimatrix::parse(const std::vector<std::uint8_t>& data) {
    const auto json = readObject(data);
    const auto body = json.find("data");
    if (body == json.end() || !body->is_object())
        throw ZelParseError::unexpectedFormatException();
    const auto token = body->find("token");
    // The type test has to precede get_ref, which would otherwise throw the JSON library's own
    // exception instead of ZelParseError.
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
        if (const auto keySet = platform::av::ClearKeySet::read(data);
            keySet && keySet->hasUsableKey())
            return data;
        throw ZelParseError::unexpectedFormatException();
    }
    auto bytes = platform::base64Decode(ckc->get_ref<const std::string&>());
    if (!bytes || bytes->empty())
        throw ZelParseError::unexpectedFormatException();
    // Moves the bytes out of the optional; returning *bytes alone would copy them.
    return std::move(*bytes);
}

} // namespace zel
