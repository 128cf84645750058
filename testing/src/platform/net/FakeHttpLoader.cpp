/*
 * Answers HTTP requests from a table of routes instead of the network. send records the request,
 * picks a route with match, runs its handler right away and posts the reply to the run loop, after
 * the route's delay if it has one. reply and failTransport are built on route, with handlers that
 * return a fixed reply. A request without a matching route gets a transport error.
 */
#include "zel/testing/platform/net/FakeHttpLoader.hpp"

#include "zel/platform/RunLoop.hpp"

namespace zel::platform {

namespace {

// A prefix counts just at a URL boundary: route /a takes /a, /a/b and /a?x=1 but not /ab. An empty
// route takes any URL.
bool urlMatches(const std::string& routeUrl, const std::string& url) {
    if (url.compare(0, routeUrl.size(), routeUrl) != 0) {
        return false;
    }
    if (url.size() == routeUrl.size() || routeUrl.empty()) {
        return true;
    }
    const char last = routeUrl.back();
    const char next = url[routeUrl.size()];
    return last == '/' || last == '?' || next == '/' || next == '?' || next == '#';
}

} // namespace

FakeHttpLoader::FakeHttpLoader(std::shared_ptr<RunLoop> loop) : loop_(std::move(loop)) {}

void FakeHttpLoader::send(HttpRequest request, Completion completion) {
    requests_.push_back(request);
    HttpReply reply;
    double delay = 0.0;
    if (const Route* route = match(request)) {
        // Read before the handler runs, since route points into routes_ and may dangle once the
        // handler changes them.
        delay = route->delaySeconds;
        // Copied: the handler may add or clear routes while it runs.
        Handler handler = route->handler;
        reply = handler(request);
    } else {
        reply.transportError = "no route";
    }
    // The limit is inclusive: with 10, a body of 10 bytes passes, while 11 bytes turn the whole
    // reply into an error, status and headers included.
    if (request.maxBodyBytes && reply.body && reply.body->size() > *request.maxBodyBytes) {
        reply = HttpReply{};
        reply.transportError = bodyTooLargeError(*request.maxBodyBytes);
    }
    auto loop = loop_ ? loop_ : RunLoop::main();
    auto deliver = [completion = std::move(completion), reply = std::move(reply)]() mutable {
        completion(std::move(reply));
    };
    if (delay > 0.0) {
        loop->postAfter(delay, std::move(deliver));
    } else {
        loop->post(std::move(deliver));
    }
}

void FakeHttpLoader::route(std::string method, std::string urlOrPrefix, Handler handler,
                           double delaySeconds) {
    routes_.push_back(
        {std::move(method), std::move(urlOrPrefix), std::move(handler), delaySeconds});
}

void FakeHttpLoader::reply(std::string method, std::string url, int status, std::string body,
                           HttpHeaders headers, double delaySeconds) {
    HttpReply reply;
    reply.status = status;
    reply.headers = std::move(headers);
    // Empty text leaves the body unset.
    if (!body.empty()) {
        reply.body = toBytes(body);
    }
    route(
        std::move(method), std::move(url), [reply](const HttpRequest&) { return reply; },
        delaySeconds);
}

void FakeHttpLoader::failTransport(std::string method, std::string url, std::string error,
                                   double delaySeconds) {
    HttpReply reply;
    reply.transportError = std::move(error);
    route(
        std::move(method), std::move(url), [reply](const HttpRequest&) { return reply; },
        delaySeconds);
}

void FakeHttpLoader::clearRoutes() {
    routes_.clear();
}

// Compares plain prefixes without the boundary rule of urlMatches, so /a also finds /ab. Requests
// that had no route are included.
std::vector<HttpRequest> FakeHttpLoader::requestsTo(const std::string& method,
                                                    const std::string& urlPrefix) const {
    std::vector<HttpRequest> found;
    for (const auto& request : requests_) {
        if ((method == "*" || request.method == method) &&
            request.url.compare(0, urlPrefix.size(), urlPrefix) == 0) {
            found.push_back(request);
        }
    }
    return found;
}

// The longest matching URL wins, even if its method is *. At equal length a * route does not
// replace one that names the method.
const FakeHttpLoader::Route* FakeHttpLoader::match(const HttpRequest& request) const {
    const Route* best = nullptr;
    for (const auto& candidate : routes_) {
        const bool anyMethod = candidate.method == "*";
        if ((!anyMethod && candidate.method != request.method) ||
            !urlMatches(candidate.url, request.url)) {
            continue;
        }
        // Of equally good routes the later one wins.
        if (!best || candidate.url.size() > best->url.size() ||
            (candidate.url.size() == best->url.size() && (!anyMethod || best->method == "*"))) {
            best = &candidate;
        }
    }
    return best;
}

} // namespace zel::platform
