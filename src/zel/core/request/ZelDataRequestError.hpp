#pragma once

#include "zel/platform/net/HttpLoader.hpp"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace zel {

/// The HTTP response of a reply, as error composers see it.
struct ZelHttpResponse {
    int statusCode;
    platform::HttpHeaders headers;
};

/// The plain error of a failed exchange. It carries no code of its own (callers map it to
/// theirs) but keeps its cause for logs: the status and the transport failure.
class ZelDataRequestError : public std::exception {
public:
    ZelDataRequestError(std::optional<int> status, std::optional<std::string> transportError);
    const std::optional<int>& status() const { return status_; }
    const std::optional<std::string>& transportError() const { return transportError_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::optional<int> status_;
    std::optional<std::string> transportError_;
    std::string text_;
};

/// Makes the error for a reply with status 300 or more (or no response at all).
class ZelDataRequestErrorComposer {
public:
    virtual ~ZelDataRequestErrorComposer() = default;
    virtual std::exception_ptr composeError(const std::optional<ZelHttpResponse>& response,
                                            const std::optional<std::vector<std::uint8_t>>& data,
                                            const std::optional<std::string>& error) = 0;
};

/// The failure of a parser: the reply does not have the expected shape.
class ZelParseError : public std::exception {
public:
    enum class Kind { unexpectedFormatException };
    explicit ZelParseError(Kind kind = Kind::unexpectedFormatException) : kind_(kind) {}
    static ZelParseError unexpectedFormatException() { return ZelParseError(); }
    Kind kind() const { return kind_; }
    const char* what() const noexcept override { return "unexpectedFormatException"; }
    bool operator==(const ZelParseError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

} // namespace zel
