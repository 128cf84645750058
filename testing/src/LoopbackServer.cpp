#include "zel/testing/LoopbackServer.hpp"
#include <fstream>
#include <sstream>

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zel::test {

namespace {

// Header names are compared without regard to case. The sizes must be equal first, since
// std::equal reads as many characters from the second string as the first one has.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return tolower(x) == tolower(y); });
}

// The server library reads a body only for methods that usually carry one. A request of
// another method with a body (a GET with a form) is relabelled POST before routing so that
// its body is read, and its real method is kept here for the handler on the same thread.
thread_local std::optional<std::string> relabelledMethod;

bool libraryReadsBody(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// A Transfer-Encoding header counts as a body because the length is then not given up front. A
// Content-Length of 0, or one that is not a number, counts as none.
bool carriesBody(const httplib::Request& request) {
    if (request.has_header("Transfer-Encoding")) {
        return true;
    }
    const auto length = request.get_header_value("Content-Length");
    return !length.empty() && std::strtoull(length.c_str(), nullptr, 10) > 0;
}

// Headers the library adds to every request it receives; no client sent them.
bool addedByLibrary(const std::string& name) {
    return name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" ||
           name == "REMOTE_PORT";
}

// The library does not hand sockets to handlers, so the connection is found among this
// process's descriptors by its two ports.
int findConnection(int localPort, int remotePort) {
    // On Linux this directory has one entry for each open descriptor of the process.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) {
        return -1;
    }
    int found = -1;
    while (const dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        // These calls sort out the descriptors that do not qualify: getsockname fails on anything
        // but a socket, and getpeername fails on a socket without a peer, such as the listening
        // one.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            local.sin_family != AF_INET ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
            continue;
        }
        // The local port is shared by all connections to this server, so the remote port tells
        // them apart. A client in the same process holds the other end with the two ports swapped,
        // so its descriptor does not match.
        if (ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == remotePort) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}

void resetSocket(int fd) {
    // The first field turns lingering on and the second sets its time to zero seconds.
    const linger abortive{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    // Closing with zero linger sends the reset at once. An unconnected socket takes the
    // descriptor's place so that the library, which still owns the descriptor, fails its
    // writes and closes the stand-in rather than a descriptor someone else reused.
    const int standIn = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (standIn >= 0 && dup2(standIn, fd) >= 0) {
        close(standIn);
    } else {
        shutdown(fd, SHUT_RDWR);
    }
}

// One reset at a time: a handler's scan of the descriptors must not meet another's stand-in
// half made, nor a stand-in take the place of the descriptor another scan is reading from.
void resetConnectionOf(int localPort, int remotePort) {
    // Static, so it covers all servers of the process, which share one descriptor table.
    static std::mutex resetting;
    std::lock_guard lock(resetting);
    if (const int fd = findConnection(localPort, remotePort); fd >= 0) {
        resetSocket(fd);
    }
}

// Deriving from the library's class gives access to its listening socket, which the constructor
// needs in order to raise the backlog.
class ListeningServer : public httplib::Server {
public:
    int listeningSocket() const { return svr_sock_; }
};

} // namespace

// Gives the first match when a name occurs more than once; headerValues gives them all. None means
// the header is absent, whereas a header sent without a value gives an empty string.
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::headerValues(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            values.push_back(value);
        }
    }
    return values;
}

ScriptedReply ScriptedReply::withStatus(int status, std::string body, HeaderList headers) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers = std::move(headers);
    return reply;
}

ScriptedReply ScriptedReply::reset() {
    ScriptedReply reply;
    reply.resetConnection = true;
    return reply;
}

// The state behind the server, used by the library's workers and the test's thread. The mutex
// guards `stopping`, `routes`, `fallback` and `requests`.
struct LoopbackServer::Impl {
    ListeningServer server;
    std::thread thread;
    // Lets the constructor's wait end even if the accept loop returns without ever running.
    std::atomic<bool> listenReturned{false};
    // Written before the listening thread starts and not changed afterwards, so it is read without
    // the lock.
    int port = -1;

    mutable std::mutex mutex;
    // Signalled once, on destruction, to cut short the pauses of delayed and dripped replies.
    std::condition_variable stopped;
    mutable std::condition_variable arrived;
    bool stopping = false;
    // Keyed by method and path without the query, and matched exactly.
    std::map<std::pair<std::string, std::string>, Handler> routes;
    Handler fallback;
    std::vector<RecordedRequest> requests;

    void serve(const httplib::Request& request, httplib::Response& response) {
        RecordedRequest recorded;
        // Takes back the real method of a relabelled request. The note is then cleared, or the
        // next request on this thread would inherit it.
        recorded.method = relabelledMethod.value_or(request.method);
        relabelledMethod.reset();
        // Splits "/a?b=1" into the path "/a" and the query "b=1". Without a question mark the
        // whole target is the path and the query stays empty.
        const auto question = request.target.find('?');
        recorded.path = request.target.substr(0, question);
        if (question != std::string::npos) {
            recorded.query = request.target.substr(question + 1);
        }
        for (const auto& [name, value] : request.headers) {
            if (!addedByLibrary(name)) {
                recorded.headers.emplace_back(name, value);
            }
        }
        recorded.body = request.body;

        Handler handler;
        {
            std::lock_guard lock(mutex);
            // Recorded before the handler runs, so a waiting test sees the request even while its
            // reply is being held back.
            requests.push_back(recorded);
            arrived.notify_all();
            const auto route = routes.find({recorded.method, recorded.path});
            // The handler is copied and then run outside the lock. It may therefore take its time,
            // call this server's own methods, or be replaced by a test while it runs.
            handler = route != routes.end() ? route->second : fallback;
        }
        const ScriptedReply reply = handler ? handler(recorded) : ScriptedReply::withStatus(404);

        if (reply.delaySeconds > 0) {
            std::unique_lock lock(mutex);
            // Ends at the delay or at shutdown, whichever comes first; the reply is then sent in
            // either case.
            stopped.wait_for(lock, std::chrono::duration<double>(reply.delaySeconds),
                             [this] { return stopping; });
        }
        if (reply.resetConnection) {
            resetConnectionOf(request.local_port, request.remote_port);
            return;
        }

        response.status = reply.status;
        std::optional<std::string> contentType;
        for (const auto& [name, value] : reply.headers) {
            // Held back from the other headers because the body setters below take the type as an
            // argument.
            if (sameName(name, "Content-Type")) {
                contentType = value;
            } else {
                response.set_header(name, value);
            }
        }
        // The first kind of body that applies wins: endless before cut, cut before dripped,
        // dripped before plain.
        if (reply.endlessBody) {
            auto piece = reply.body.empty() ? std::string(64 * 1024, 'x') : reply.body;
            response.set_chunked_content_provider(
                contentType.value_or("application/octet-stream"),
                [this, piece](std::size_t, httplib::DataSink& sink) {
                    {
                        // The lock covers only the flag. Held during the write, it would let one
                        // slow client block all other requests.
                        std::lock_guard lock(mutex);
                        if (stopping)
                            return false;
                    }
                    return sink.write(piece.data(), piece.size());
                });
        } else if (reply.cutAfterBytes) {
            // The full size is announced but only `cut` bytes are sent: a body of 1000 cut at 500
            // leaves the client 500 short. The minimum keeps a cut beyond the end from reading
            // past the body.
            const std::size_t cut = std::min(*reply.cutAfterBytes, reply.body.size());
            const bool reset = reply.resetAfterCut;
            response.set_content_provider(
                reply.body.size(), contentType.value_or("application/octet-stream"),
                [body = reply.body, cut, reset, local = request.local_port,
                 remote = request.remote_port](std::size_t offset, std::size_t,
                                               httplib::DataSink& sink) {
                    if (offset < cut && !sink.write(body.data() + offset, cut - offset))
                        return false;
                    if (reset)
                        resetConnectionOf(local, remote);
                    // Failing the provider makes the library drop the connection.
                    return false;
                });
        } else if (reply.dripPieces > 0 && !reply.body.empty()) {
            // Rounded up, so there are at most `dripPieces` pieces: 10 bytes in 4 go out as 3, 3,
            // 3 and 1, while 10 bytes in 8 make five pieces of 2.
            const std::size_t piece = (reply.body.size() + reply.dripPieces - 1) / reply.dripPieces;
            response.set_content_provider(
                reply.body.size(), contentType.value_or("application/octet-stream"),
                [this, body = reply.body, piece, pause = reply.dripPauseSeconds](
                    std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // `length` is what remains to be sent, so the last piece may be shorter, and
                    // no pause follows it.
                    const std::size_t size = std::min(piece, length);
                    if (!sink.write(body.data() + offset, size))
                        return false;
                    if (size < length) {
                        std::unique_lock lock(mutex);
                        // True means the server is stopping, and the reply is then abandoned
                        // halfway.
                        if (stopped.wait_for(lock, std::chrono::duration<double>(pause),
                                             [this] { return stopping; }))
                            return false;
                    }
                    return true;
                });
        } else if (!reply.body.empty()) {
            response.set_content(reply.body, contentType.value_or("application/octet-stream"));
        } else if (contentType) {
            response.set_header("Content-Type", *contentType);
        }
    }
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
    // A client that goes away mid-reply must not end the test process.
    static std::once_flag ignoreBrokenPipes;
    // The setting holds for the whole process, so once is enough however many servers are made.
    std::call_once(ignoreBrokenPipes, [] { std::signal(SIGPIPE, SIG_IGN); });

    auto& server = impl_->server;
    // Enough workers that many simultaneous connections are answered at once instead of
    // queueing behind idle keep-alive connections.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        // Clears what an earlier request on this worker may have left if it never reached serve().
        relabelledMethod.reset();
        // HEAD is left alone because its reply must have no body, which would no longer hold if it
        // were treated as a POST.
        if (!libraryReadsBody(request.method) && request.method != "HEAD" && carriesBody(request)) {
            // The request is the library's own mutable object, passed to us as const.
            auto& mutableRequest = const_cast<httplib::Request&>(request);
            relabelledMethod = mutableRequest.method;
            mutableRequest.method = "POST";
        }
        // Tells the library to go on to normal routing.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto serve = [impl = impl_.get()](const httplib::Request& request,
                                            httplib::Response& response) {
        impl->serve(request, response);
    };
    // The library sends HEAD requests to the GET handlers too, so this line covers both.
    server.Get(".*", serve);
    server.Post(".*", serve);
    server.Put(".*", serve);
    server.Patch(".*", serve);
    server.Delete(".*", serve);
    server.Options(".*", serve);

    // Answers go out as a header write and a body write; with Nagle on, a reused connection
    // holds the body until the client's delayed ACK (about 40 ms).
    server.set_tcp_nodelay(true);
    // The system picks a free port, so several servers can run side by side.
    impl_->port = server.bind_to_any_port("127.0.0.1");
    if (impl_->port < 0) {
        throw std::runtime_error("loopback server could not bind");
    }
    // The library listens with a backlog of 5, which drops connections arriving together.
    ::listen(server.listeningSocket(), SOMAXCONN);
    // The thread uses a plain pointer to Impl, which is valid because the destructor joins the
    // thread before Impl is destroyed.
    impl_->thread = std::thread([impl = impl_.get()] {
        impl->server.listen_after_bind();
        impl->listenReturned = true;
    });
    // stop() only takes effect once the accept loop runs.
    while (!server.is_running() && !impl_->listenReturned) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LoopbackServer::~LoopbackServer() {
    {
        // The flag is set under the mutex so that a waiter cannot test it, find it false, and then
        // miss the notification.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopped.notify_all();
    // Comes after the notification: stopping waits for the workers, and a reply delayed by 600
    // seconds would otherwise hold up the join for as long.
    impl_->server.stop();
    impl_->thread.join();
}

int LoopbackServer::port() const {
    return impl_->port;
}

std::string LoopbackServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::string LoopbackServer::url(const std::string& pathAndQuery) const {
    return baseUrl() + pathAndQuery;
}

void LoopbackServer::reply(const std::string& method, const std::string& path,
                           ScriptedReply reply) {
    // The same reply is given to each request on this route until the route is replaced.
    handle(method, path, [reply](const RecordedRequest&) { return reply; });
}

void LoopbackServer::reply(const std::string& method, const std::string& path, int status,
                           std::string body, HeaderList headers) {
    reply(method, path, ScriptedReply::withStatus(status, std::move(body), std::move(headers)));
}

void LoopbackServer::resetConnection(const std::string& method, const std::string& path) {
    reply(method, path, ScriptedReply::reset());
}

void LoopbackServer::handle(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    // Replaces an earlier handler for the same method and path; a request already being answered
    // keeps its old one.
    impl_->routes[{method, path}] = std::move(handler);
}

void LoopbackServer::setFallback(Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = std::move(handler);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    // A copy, so it does not grow while the test looks at it.
    return impl_->requests;
}

std::vector<RecordedRequest> LoopbackServer::requestsTo(const std::string& method,
                                                        const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> found;
    for (const auto& request : impl_->requests) {
        if (request.method == method && request.path == path) {
            found.push_back(request);
        }
    }
    return found;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

// Counts from the server's start, not from this call, so it returns at once if enough requests
// have already come. False means the time ran out first.
bool LoopbackServer::waitForRequests(std::size_t count, double timeoutSeconds) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->arrived.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                   [&] { return impl_->requests.size() >= count; });
}

} // namespace zel::test

namespace zel::test {

// Takes the place of any fallback set before, while routes set with handle() or reply() still win.
// Files are read anew for each request, so changes in the folder show at once.
void LoopbackServer::serveFolder(const std::filesystem::path& folder) {
    setFallback([folder](const RecordedRequest& request) {
        const auto path = folder / request.path.substr(1);
        // Two dots anywhere in the path give a 404, even inside a file name such as "/a..b.ts".
        if (request.path.find("..") != std::string::npos || !std::filesystem::is_regular_file(path))
            return ScriptedReply::withStatus(404, "missing");
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const bool playlist = path.extension() == ".m3u8";
        return ScriptedReply::withStatus(
            200, text.str(),
            {{"Content-Type", playlist ? "application/vnd.apple.mpegurl" : "video/mp2t"}});
    });
}

} // namespace zel::test
