#pragma once

#include <filesystem>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// A request as the loopback server received it.
struct RecordedRequest {
    std::string method;
    /// As sent, still percent-encoded, without the query.
    std::string path;
    /// What followed '?', as sent; empty when there was none.
    std::string query;
    /// Every value of a repeated name, in the order received. Different names come sorted by
    /// name (case-insensitively), which is how the server library keeps them.
    HeaderList headers;
    std::string body;

    /// First value of `name` (case-insensitive), if any.
    std::optional<std::string> header(const std::string& name) const;
    std::vector<std::string> headerValues(const std::string& name) const;
};

/// What the server does with a request.
struct ScriptedReply {
    int status = 200;
    HeaderList headers;
    std::string body;
    /// Real seconds to wait before answering; cut short when the server stops.
    double delaySeconds = 0.0;
    /// Drop the connection with a TCP reset instead of answering.
    bool resetConnection = false;
    /// Send `body` (or filler when empty) over and over, chunked, until the client goes away
    /// or the server stops: a body without end.
    bool endlessBody = false;
    /// Announce the whole body's Content-Length but send only its first this many bytes,
    /// then close the connection: a truncated reply.
    std::optional<std::size_t> cutAfterBytes = std::nullopt;
    /// With `cutAfterBytes`: end with a TCP reset instead of an orderly close.
    bool resetAfterCut = false;
    /// Send the body (or the part a Range asks for) in this many pieces, `dripPauseSeconds`
    /// apart: an origin slower than the network. Cut short when the server stops.
    std::size_t dripPieces = 0;
    double dripPauseSeconds = 0.0;

    static ScriptedReply withStatus(int status, std::string body = {}, HeaderList headers = {});
    static ScriptedReply reset();
};

/// An HTTP server on 127.0.0.1 and a free port, serving from its own threads between
/// construction and destruction. Replies are scripted per method and path (the path as sent,
/// without the query); anything not scripted gets the fallback handler, 404 by default.
/// Every request is recorded before it is answered, so a test can see requests whose answer
/// never came. Safe to script and read from any thread.
class LoopbackServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

    LoopbackServer();
    ~LoopbackServer();

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const;
    /// "http://127.0.0.1:<port>"
    std::string baseUrl() const;
    /// baseUrl() followed by `pathAndQuery` (which starts with '/').
    std::string url(const std::string& pathAndQuery) const;

    void reply(const std::string& method, const std::string& path, ScriptedReply reply);
    void reply(const std::string& method, const std::string& path, int status,
               std::string body = {}, HeaderList headers = {});
    void resetConnection(const std::string& method, const std::string& path);
    void handle(const std::string& method, const std::string& path, Handler handler);
    void setFallback(Handler handler);
    /// Answers every unscripted request with the file of its path under `folder`: playlists
    /// and segments with their content types; 404 when missing or outside the folder.
    void serveFolder(const std::filesystem::path& folder);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& method,
                                            const std::string& path) const;
    std::size_t requestCount() const;
    /// Waits in real time until `count` requests have arrived; returns whether they did.
    bool waitForRequests(std::size_t count, double timeoutSeconds) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zel::test
