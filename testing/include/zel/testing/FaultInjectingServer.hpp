#pragma once

#include "zel/testing/LoopbackServer.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace zel::test {

/// What goes wrong with a reply.
enum class MediaFault {
    /// An error status (`Fault::status`, 503 unless given) on every request.
    status,
    /// The request is not answered: the connection stays open, silent, until the server
    /// stops, which answers it with 504 as a gateway that gave up would.
    stall,
    /// The headers announce the whole file, then half of it comes and the connection closes.
    truncate,
    /// Half of the file comes, then the connection is reset.
    reset,
    /// 200 with bytes that are no media and no playlist.
    garbage,
    /// 302 back to the same path, for ever.
    redirectLoop,
    /// The whole reply, but slowly: its body (or the part a Range asks for) in eight pieces
    /// 0.1 s apart.
    drip,
};

struct Fault {
    MediaFault kind = MediaFault::status;
    int status = 503;
    /// The first requests matching the fault's path are answered normally: the fault starts
    /// with request number `afterRequests + 1`, so that it can hit a stream that already plays.
    std::size_t afterRequests = 0;
};

/// A loopback server that serves a media folder (as `LoopbackServer::serveFolder` does) and
/// breaks the replies of chosen paths: error statuses, silence, truncation, resets, garbage.
/// A fault can name one path ("/vod/index3.ts") or, ending in '*', every path that starts
/// with the text before it ("/vod/*"). The integration tests of the media backend and the
/// player use it to see how a failing origin ends.
class FaultInjectingServer {
public:
    explicit FaultInjectingServer(std::filesystem::path folder);
    ~FaultInjectingServer();
    FaultInjectingServer(const FaultInjectingServer&) = delete;
    FaultInjectingServer& operator=(const FaultInjectingServer&) = delete;

    /// Adds or replaces the fault of `path`; faults apply from the next request on.
    void inject(const std::string& path, Fault fault);
    void clear();

    std::string url(const std::string& path) const;
    /// Requests that reached a faulty path (answered or not).
    std::size_t faultyRequestCount() const;
    LoopbackServer& server() { return server_; }

private:
    struct Faults;
    std::shared_ptr<Faults> faults_;
    LoopbackServer server_;
};

} // namespace zel::test
