// The key proxy as a client of it sees it, without a pipeline: over a plain socket.
#include "ContentKeyProxy.hpp"

#include "zel/platform/av/AssetResourceLoader.hpp"
#include "zel/testing/LoopbackServer.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>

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
        EXPECT_NE(exchange.reply.find(origin.url("/live/seg000.ts")), std::string::npos)
            << "segments still go straight to the origin";
        EXPECT_NE(exchange.reply.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(exchange.closedByServer);
    }
    ContentKeyProxy::stopAsync(std::move(proxy));
    EXPECT_TRUE(ContentKeyProxy::waitForStops(10));
}
