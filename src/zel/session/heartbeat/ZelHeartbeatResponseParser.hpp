#pragma once

#include "zel/ZelErrorType.hpp"
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/core/request/ZelParser.hpp"

namespace zel {

/// Parser and error composer of every heartbeat request: the reply bytes pass unchanged; a
/// failed reply becomes an error of `errorType` with the backend's "message" and "code".
class ZelHeartbeatResponseParser : public ZelParser<std::vector<std::uint8_t>>,
                                   public ZelDataRequestErrorComposer {
public:
    explicit ZelHeartbeatResponseParser(ZelErrorType errorType) : errorType_(errorType) {}

    std::vector<std::uint8_t> parse(const std::vector<std::uint8_t>& data) override { return data; }

    std::exception_ptr composeError(const std::optional<ZelHttpResponse>& response,
                                    const std::optional<std::vector<std::uint8_t>>& data,
                                    const std::optional<std::string>& error) override;

    ZelErrorType errorType() const { return errorType_; }

    /// The text member "data" of a successful reply (the ticket or token); none otherwise.
    static std::optional<std::string> dataText(const std::vector<std::uint8_t>& body);

private:
    ZelErrorType errorType_;
};

} // namespace zel
