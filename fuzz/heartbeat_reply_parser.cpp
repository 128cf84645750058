// Feeds arbitrary bytes to the readers of heartbeat replies: as a successful reply (the ticket
// or token under "data") and as the body of a failed one, with and without a status. Every
// failed reply becomes a ZelError; nothing throws or crashes.
#include "zel/ZelError.hpp"
#include "zel/session/heartbeat/ZelHeartbeatResponseParser.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    zel::ZelHeartbeatResponseParser::dataText(bytes);
    zel::ZelHeartbeatResponseParser parser(zel::ZelErrorType::heartbeatValidationError);
    if (parser.parse(bytes) != bytes)
        std::abort();
    const int status = size > 0 ? 300 + data[0] : 500;
    for (const auto& response :
         {std::optional<zel::ZelHttpResponse>(), std::optional(zel::ZelHttpResponse{status, {}})}) {
        if (!zel::asZelError(parser.composeError(response, bytes, std::nullopt)))
            std::abort();
    }
    return 0;
}
