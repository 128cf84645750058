#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

/// What a request reads of a reply body unless it asks for another limit: documents and
/// service replies are far smaller, and one broken server must not exhaust memory.
inline constexpr std::size_t defaultMaxBodyBytes = 16 * 1024 * 1024;
/// What any reply may carry in headers (all lines together); past it the exchange ends with
/// the transport error `headersTooLargeError()`.
inline constexpr std::size_t maxHeaderBytes = 64 * 1024;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    /// In order. A repeated name adds a value rather than replacing the earlier one: both go
    /// out on the wire.
    HttpHeaders headers;
    /// A GET may carry one too (form bodies on GET are sent as such).
    std::optional<std::vector<std::uint8_t>> body;
    double timeoutSeconds = 60.0;
    /// Seconds to wait for the connection; 0: no limit of its own.
    double connectTimeoutSeconds = 0.0;
    /// Seconds the exchange may go without receiving a byte once connected, before the reply's
    /// first byte and between any two after it; 0: no limit. A server that stops sending
    /// ends the exchange with a transport error naming the silence.
    double stallTimeoutSeconds = 0.0;
    /// A reply body longer than this is not read further: the exchange ends with the transport
    /// error `bodyTooLargeError(maxBodyBytes)`. None: any length (only where the caller
    /// bounds the reply by other means).
    std::optional<std::size_t> maxBodyBytes = defaultMaxBodyBytes;
};

struct HttpReply {
    /// Present only when an HTTP response arrived.
    std::optional<int> status;
    HttpHeaders headers;
    /// Absent when the response carried no bytes of body.
    std::optional<std::vector<std::uint8_t>> body;
    /// Why no response arrived (refused, reset, timed out, bad URL...).
    std::optional<std::string> transportError;

    /// First value of `name` (case-insensitive), if any.
    std::optional<std::string> header(const std::string& name) const;
    /// The body as text; empty when absent.
    std::string bodyText() const;
};

/// Sends one request and delivers one reply. The completion runs exactly once, on the main
/// loop that was current when the request was sent; an exchange is never cancelled by its
/// caller.
class HttpLoader {
public:
    using Completion = std::function<void(HttpReply)>;

    virtual ~HttpLoader();
    virtual void send(HttpRequest request, Completion completion) = 0;

    /// The process's loader. Throws `std::logic_error` while none is installed (hosts install
    /// it with the other platform services, `zel::ZelPlatformServices::install`).
    static std::shared_ptr<HttpLoader> shared();
    /// Installs `loader` as the shared one; null removes it.
    static void setShared(std::shared_ptr<HttpLoader> loader);
};

/// Helpers for building requests and reading replies.
std::vector<std::uint8_t> toBytes(const std::string& text);
std::string toText(const std::vector<std::uint8_t>& bytes);
/// Case-insensitive ASCII comparison, as header names compare.
bool headerNameEquals(const std::string& a, const std::string& b);
/// The transport error of a reply cut off at a request's `maxBodyBytes`.
std::string bodyTooLargeError(std::size_t maxBodyBytes);
/// The transport error of a reply whose headers pass `maxHeaderBytes`.
std::string headersTooLargeError();
/// The transport error of an exchange silent for a request's `stallTimeoutSeconds`.
std::string stalledError(double seconds);

} // namespace zel::platform
