#pragma once

#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/core/request/ZelParser.hpp"
#include "zel/providers/streamaccess/ZelStreamAccess.hpp"

#include <nlohmann/json_fwd.hpp>

namespace zel {

/// Reads stream-access replies, and makes the error of a failed one (status 300 or more, or
/// no response).
class ZelStreamAccessParser : public ZelParser<ZelStreamAccess>,
                              public ZelDataRequestErrorComposer {
public:
    /// Throws ZelParseError unless the body is JSON whose top level is an object.
    ZelStreamAccess parse(const std::vector<std::uint8_t>& data) override;

    /// The error kind is picked by the body's "code" within the stream-access codes (200 to
    /// 210, 220), else 200; the code itself stays the internal code and "message" the text.
    /// A body that is no JSON object (or none at all) gives 203.
    std::exception_ptr composeError(const std::optional<ZelHttpResponse>& response,
                                    const std::optional<std::vector<std::uint8_t>>& data,
                                    const std::optional<std::string>& error) override;

    /// Never fails: a missing or mistyped value leaves its field absent. The token endpoint
    /// ("data"."stream-access", first entry) wins over the stream ("data"."stream", a text or
    /// an object's "hls"); a scheme-relative "//host/..." is taken as https.
    static ZelStreamAccess parseJsonObject(const nlohmann::json& object);
};

} // namespace zel
