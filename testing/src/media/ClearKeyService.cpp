/*
 * Answers the three requests of a key exchange in memory: a certificate, a token for a known
 * viewer, and a licence holding the content key. The licence step expects the token that the
 * second step gives out and a hash of the certificate from the first. Public switches make it
 * refuse, send a wrong key or change the reply's wrapping.
 */
#include "zel/testing/media/ClearKeyService.hpp"

#include "zel/platform/Base64.hpp"
#include "zel/platform/PercentEncoding.hpp"
#include "zel/platform/Sha256.hpp"

#include <nlohmann/json.hpp>

namespace zel::test {

namespace {

using platform::Base64Alphabet;

std::string sha256Url(const std::string& bytes) {
    return platform::base64Encode(platform::sha256(bytes), Base64Alphabet::url);
}

ClearKeyService::Reply refuse(int status, const std::string& message) {
    return {status, nlohmann::json{{"error", message}}.dump()};
}

} // namespace

ClearKeyService::ClearKeyService(std::vector<std::uint8_t> key, std::string authorization,
                                 std::string token, std::string certificate)
    : key_(std::move(key)), authorization_(std::move(authorization)), token_(std::move(token)),
      certificate_(std::move(certificate)) {}

ClearKeyService::Reply ClearKeyService::certificate() const {
    return {200, certificate_, "application/octet-stream"};
}

ClearKeyService::Reply
ClearKeyService::token(const std::optional<std::string>& authorization) const {
    // A missing header is an empty optional, which is unequal to every string, so it is refused
    // too.
    if (authorization != authorization_)
        return refuse(401, "unknown viewer");
    return {200, nlohmann::json{{"data", {{"token", token_}}}}.dump()};
}

ClearKeyService::Reply ClearKeyService::licence(const std::string& token,
                                                const std::string& body) const {
    // A non-zero value is returned as the HTTP status before any check, so 503 here fails even a
    // valid request.
    if (const int status = licenceError.load())
        return refuse(status, "licence refused");
    if (token != token_)
        return refuse(403, "bad token");
    if (body.rfind("spc=", 0) != 0)
        return refuse(400, "no spc");
    const auto text = platform::percentDecode(body.substr(4));
    // A failed percent-decoding is carried on as an empty optional, so both decoding failures end
    // in the same 400.
    const auto spc = text ? platform::base64Decode(*text) : std::nullopt;
    if (!spc)
        return refuse(400, "spc is no base64");
    // With exceptions off, malformed JSON yields a discarded value, for which is_object() is
    // false.
    const auto request = nlohmann::json::parse(spc->begin(), spc->end(), nullptr, false);
    // The order matters: indexing a const object by an absent key is undefined, so contains()
    // comes before each use of "kids", and the size check before element 0.
    if (!request.is_object() || !request.contains("kids") || !request["kids"].is_array() ||
        request["kids"].size() != 1 || !request["kids"][0].is_string() ||
        request.value("type", "") != "temporary" ||
        request.value("cert", "") != sha256Url(certificate_))
        return refuse(400, "not a licence request for this certificate");
    // Changed on a copy, so key_ stays intact for later requests. The XOR alters every byte: 0x3c
    // becomes 0x66.
    auto key = key_;
    if (wrongKey)
        for (auto& byte : key)
            byte ^= 0x5a;
    // A JSON Web Key Set with one symmetric key, whose id is echoed exactly as the request gave
    // it.
    const nlohmann::json keys = {{"keys",
                                  {{{"kty", "oct"},
                                    {"kid", request["kids"][0]},
                                    {"k", platform::base64Encode(key, Base64Alphabet::url)}}}}};
    if (bareKeySet)
        return {200, keys.dump()};
    return {200, nlohmann::json{{"ckc", platform::base64Encode(keys.dump())}}.dump()};
}

} // namespace zel::test
