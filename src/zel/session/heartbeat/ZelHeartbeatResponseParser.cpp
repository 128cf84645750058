/*
 * Reads heartbeat replies as JSON without throwing on malformed text: failed ones become typed
 * errors, successful ones yield their "data" text.
 */
#include "zel/session/heartbeat/ZelHeartbeatResponseParser.hpp"

#include "zel/ZelError.hpp"
#include "zel/core/json/JsonRead.hpp"

namespace zel {

std::exception_ptr
ZelHeartbeatResponseParser::composeError(const std::optional<ZelHttpResponse>&,
                                         const std::optional<std::vector<std::uint8_t>>& data,
                                         const std::optional<std::string>&) {
    static const std::vector<std::uint8_t> empty;
    const auto& bytes = data ? *data : empty;
    auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // Covers a missing or empty body, malformed text and non-object JSON: the error then has its
    // type alone.
    if (!json.is_object())
        return std::make_exception_ptr(error(errorType_));
    // For {"message":"expired","code":12} the error carries "expired" and 12 beside errorType_.
    return std::make_exception_ptr(errorWith(errorType_, jsonread::stringAt(&json, "message"),
                                             jsonread::integerAt(&json, "code"),
                                             std::string("heartbeat Error")));
}

std::optional<std::string>
ZelHeartbeatResponseParser::dataText(const std::vector<std::uint8_t>& body) {
    // Top-level fragments are accepted.
    auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    // {"data":"t1"} gives "t1"; a bare "t1" parses but has no member to read.
    return jsonread::stringAt(&json, "data");
}

} // namespace zel
