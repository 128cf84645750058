// The media proxy as a client of it sees it, without a pipeline: over a plain socket.
#include "ContentKeyProxy.hpp"
#include "OriginFetcher.hpp"

#include "zel/platform/av/AssetResourceLoader.hpp"
#include "zel/testing/FaultInjectingServer.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace zel::platform::av;

namespace {

struct Exchange {
    std::string reply;
    bool closedByServer = false;
};

/// Sends one GET for `url` (http://127.0.0.1:port/...) and reads until the server closes the
/// connection or `guardSeconds` pass without a byte.
Exchange getOnce(const std::string& url, int guardSeconds) {
    const std::string prefix = "http://127.0.0.1:";
    const auto slash = url.find('/', prefix.size());
    const int port = std::stoi(url.substr(prefix.size(), slash - prefix.size()));
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval guard{guardSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    Exchange exchange;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            "GET " + url.substr(slash) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (send(fd, request.data(), request.size(), 0) == ssize_t(request.size())) {
            char buffer[4096];
            for (;;) {
                const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    exchange.closedByServer = got == 0;
                    break;
                }
                exchange.reply.append(buffer, std::size_t(got));
            }
        }
    }
    close(fd);
    return exchange;
}

} // namespace

// A connection left open after its answer costs a server thread that polls it about a hundred
// times a second until it times out, and a live stream's playlist refreshes would keep it open
// for ever.
TEST(ContentKeyProxyTest, EachConnectionClosesOnceItsPlaylistIsAnswered) {
    zel::test::LoopbackServer origin;
    origin.reply("GET", "/live/index.m3u8", 200,
                 "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nseg000.ts\n");
    auto proxy = ContentKeyProxy::start(origin.url("/live/index.m3u8"),
                                        std::weak_ptr<AssetResourceLoader>(), nullptr);
    ASSERT_TRUE(proxy);

    // Idle kept-alive connections close after 5 s; well before that is "at once".
    for (int request = 0; request < 2; ++request) {
        SCOPED_TRACE(request);
        const auto exchange = getOnce(proxy->entryUrl(), 3);
        EXPECT_EQ(exchange.reply.rfind("HTTP/1.1 200", 0), 0u) << exchange.reply;
        EXPECT_EQ(exchange.reply.find(origin.url("/live/seg000.ts")), std::string::npos)
            << "segments go through the proxy too";
        EXPECT_NE(exchange.reply.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(exchange.closedByServer);
    }
    ContentKeyProxy::stopAsync(std::move(proxy));
    EXPECT_TRUE(ContentKeyProxy::waitForStops(10));
}

namespace {

/// The URIs of a playlist, in order.
std::vector<std::string> uriLines(const std::string& reply) {
    std::vector<std::string> uris;
    std::istringstream lines(reply.substr(reply.find("\r\n\r\n") + 4));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            uris.push_back(line);
    return uris;
}

struct FailureLog {
    std::mutex mutex;
    std::vector<MediaError> errors;
};

} // namespace

// Every request passes through the proxy; a URL the origin fails is asked of it no more than
// the proxy's attempts, then answered at once with a complete error reply, and the owner hears
// once which URL failed and how.
TEST(ContentKeyProxyTest, AFailingOriginIsAnsweredCompletelyWithinTheRetryBound) {
    struct Case {
        const char* name;
        zel::test::Fault fault;
        int answer;
        std::size_t originRequests;
        const char* detail;
    } cases[] = {
        {"503", {zel::test::MediaFault::status, 503, 0}, 503, 3, "HTTP 503"},
        {"500", {zel::test::MediaFault::status, 500, 0}, 500, 3, "HTTP 500"},
        {"404 is not retried", {zel::test::MediaFault::status, 404, 0}, 404, 1, "HTTP 404"},
        {"short body", {zel::test::MediaFault::truncate, 0, 0}, 502, 3, "partial"},
        {"reset", {zel::test::MediaFault::reset, 0, 0}, 502, 3, "reset"},
        {"redirect loop", {zel::test::MediaFault::redirectLoop, 0, 0}, 502, 6, "redirects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zel::test::FaultInjectingServer origin(zel::test::HlsTestMedia::folder());
        origin.inject("/vod/seg001.ts", c.fault);
        auto log = std::make_shared<FailureLog>();
        auto proxy = ContentKeyProxy::start(origin.url("/vod/index.m3u8"),
                                            std::weak_ptr<AssetResourceLoader>(),
                                            [log](const MediaError& error) {
                                                std::lock_guard lock(log->mutex);
                                                log->errors.push_back(error);
                                            });
        ASSERT_TRUE(proxy);
        const auto segments = uriLines(getOnce(proxy->entryUrl(), 5).reply);
        ASSERT_GE(segments.size(), 2u);
        EXPECT_EQ(segments[1].rfind("http://127.0.0.1:", 0), 0u) << segments[1];
        EXPECT_EQ(segments[1].find(origin.url("")), std::string::npos) << segments[1];
        EXPECT_NE(getOnce(segments[0], 5).reply.rfind("HTTP/1.1 200", 0), std::string::npos);
        for (int again = 0; again < 2; ++again) {
            const auto start = std::chrono::steady_clock::now();
            const auto exchange = getOnce(segments[1], 10);
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(exchange.reply.rfind("HTTP/1.1 " + std::to_string(c.answer), 0), 0u)
                << exchange.reply.substr(0, 80);
            EXPECT_NE(exchange.reply.find("Content-Length:"), std::string::npos);
            EXPECT_TRUE(exchange.closedByServer);
            EXPECT_LT(took, again == 0 ? 3.0 : 0.5);
        }
        EXPECT_EQ(origin.faultyRequestCount(), c.originRequests);
        {
            std::lock_guard lock(log->mutex);
            ASSERT_EQ(log->errors.size(), 1u);
            EXPECT_EQ(log->errors[0].code, MediaErrorCode::failedToLoadMediaData);
            EXPECT_NE(log->errors[0].technicalDetail.find(origin.url("/vod/seg001.ts")),
                      std::string::npos)
                << log->errors[0].technicalDetail;
            EXPECT_NE(log->errors[0].technicalDetail.find(c.detail), std::string::npos)
                << log->errors[0].technicalDetail;
        }
        ContentKeyProxy::stopAsync(std::move(proxy));
        EXPECT_TRUE(ContentKeyProxy::waitForStops(10));
    }
}

// A request the origin leaves unanswered is answered, completely, as soon as the proxy is told
// the pipeline stops; and so is any request after that, while the server still listens.
TEST(ContentKeyProxyTest, RequestsWaitingForASilentOriginAreAnsweredBeforeItStops) {
    zel::test::FaultInjectingServer origin(zel::test::HlsTestMedia::folder());
    origin.inject("/vod/seg001.ts", {zel::test::MediaFault::stall, 0, 0});
    auto proxy = ContentKeyProxy::start(origin.url("/vod/index.m3u8"),
                                        std::weak_ptr<AssetResourceLoader>(), nullptr);
    ASSERT_TRUE(proxy);
    const auto segments = uriLines(getOnce(proxy->entryUrl(), 5).reply);
    ASSERT_GE(segments.size(), 2u);
    std::optional<Exchange> stalled;
    std::thread client([&] { stalled = getOnce(segments[1], 10); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto waiting = proxy->longestWaiting();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->first, origin.url("/vod/seg001.ts"));
    const auto start = std::chrono::steady_clock::now();
    proxy->answerEverythingFromNowOn();
    proxy->waitForAnswers(2.0);
    client.join();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    ASSERT_TRUE(stalled);
    EXPECT_EQ(stalled->reply.rfind("HTTP/1.1 503", 0), 0u) << stalled->reply;
    EXPECT_TRUE(stalled->closedByServer);
    EXPECT_EQ(getOnce(segments[0], 5).reply.rfind("HTTP/1.1 503", 0), 0u) << "and later ones";
    ContentKeyProxy::stopAsync(std::move(proxy));
    EXPECT_TRUE(ContentKeyProxy::waitForStops(10));
}
