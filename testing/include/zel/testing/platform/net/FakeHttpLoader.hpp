#pragma once

#include "zel/platform/net/HttpLoader.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::platform {

class RunLoop;

/// A scripted loader for unit tests. Use it from the loop thread.
///
/// A route matches a request when its method equals the request's (or is "*") and its URL
/// is the request's URL or a prefix of it ending at a path or query boundary: the route
/// "http://h/a" matches "http://h/a", "http://h/a/b" and "http://h/a?x=1", not
/// "http://h/ab". Of several matching routes the longest URL wins, then a named method over
/// "*", then the route added last, so that a test can override what it scripted before.
///
/// Every request is recorded. The reply is worked out when the request is sent and posted
/// to the loop (never delivered inside `send`), after the route's delay in loop seconds.
/// A request no route matches gets the transport error "no route"; a reply whose body passes
/// the request's `maxBodyBytes` arrives as the real loader's transport error.
class FakeHttpLoader : public HttpLoader {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    /// Replies go to `loop`, or, when null, to the main loop current at each send.
    explicit FakeHttpLoader(std::shared_ptr<RunLoop> loop = nullptr);

    void send(HttpRequest request, Completion completion) override;

    void route(std::string method, std::string urlOrPrefix, Handler handler,
               double delaySeconds = 0.0);
    /// A response; an empty body arrives as an absent one.
    void reply(std::string method, std::string url, int status, std::string body = {},
               HttpHeaders headers = {}, double delaySeconds = 0.0);
    void failTransport(std::string method, std::string url, std::string error,
                       double delaySeconds = 0.0);
    /// Drops every route; recorded requests stay.
    void clearRoutes();

    const std::vector<HttpRequest>& requests() const { return requests_; }
    /// The recorded requests with this method ("*": any) whose URL starts with `urlPrefix`.
    std::vector<HttpRequest> requestsTo(const std::string& method,
                                        const std::string& urlPrefix) const;

private:
    struct Route {
        std::string method;
        std::string url;
        Handler handler;
        double delaySeconds;
    };
    const Route* match(const HttpRequest& request) const;

    std::shared_ptr<RunLoop> loop_;
    std::vector<Route> routes_;
    std::vector<HttpRequest> requests_;
};

} // namespace zel::platform
