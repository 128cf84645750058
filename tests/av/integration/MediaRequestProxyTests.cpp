// The media proxy as a client of it sees it, without a pipeline: over a plain socket.
#include "MediaRequestObserver.hpp"
#include "MediaRequestProxy.hpp"
#include "OriginFetcher.hpp"
#include "ReplyFence.hpp"

#include "zel/platform/Base64.hpp"
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/SerialQueue.hpp"
#include "zel/platform/Sha256.hpp"
#include "zel/platform/av/AssetResourceLoader.hpp"
#include "zel/testing/FaultInjectingServer.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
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

/// Sends one GET for `url` (http://127.0.0.1:port/...), with `headers` ("Name: value\r\n"
/// lines) besides Host, and reads until the server closes the connection or `guardSeconds` pass
/// without a byte.
Exchange getOnce(const std::string& url, int guardSeconds, const std::string& headers = {}) {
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
            "GET " + url.substr(slash) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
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
TEST(MediaRequestProxyTest, EachConnectionClosesOnceItsPlaylistIsAnswered) {
    zel::test::LoopbackServer origin;
    origin.reply("GET", "/live/index.m3u8", 200,
                 "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nseg000.ts\n");
    auto proxy = MediaRequestProxy::start(origin.url("/live/index.m3u8"),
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
    MediaRequestProxy::stopAsync(std::move(proxy));
    EXPECT_TRUE(MediaRequestProxy::waitForStops(10));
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
    std::vector<std::optional<double>> segmentStarts;

    auto recorder() {
        return [this](const MediaRequestProxy::Failure& failure) {
            std::lock_guard lock(mutex);
            errors.push_back(failure.error);
            segmentStarts.push_back(failure.segmentStart);
        };
    }
};

} // namespace

// A live playlist's blocking reload and delta update are the origin's to answer: the query the
// demuxer adds to a playlist request reaches the origin as written, after the origin's own.
TEST(MediaRequestProxyTest, TheQueryTheDemuxerAddsToAPlaylistRequestReachesTheOrigin) {
    zel::test::LoopbackServer origin;
    origin.reply("GET", "/ll/prog.m3u8", 200,
                 "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nseg000.ts\n");
    auto proxy = MediaRequestProxy::start(origin.url("/ll/prog.m3u8?token=a%2Fb"),
                                          std::weak_ptr<AssetResourceLoader>(), nullptr);
    ASSERT_TRUE(proxy);

    for (const std::string query :
         {"?_HLS_msn=272&_HLS_part=2", "?_HLS_msn=273&_HLS_skip=v2", ""}) {
        SCOPED_TRACE(query);
        const auto exchange = getOnce(proxy->entryUrl() + query, 3);
        EXPECT_EQ(exchange.reply.rfind("HTTP/1.1 200", 0), 0u) << exchange.reply;
        const auto requests = origin.requestsTo("GET", "/ll/prog.m3u8");
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().query,
                  "token=a%2Fb" + (query.empty() ? std::string() : "&" + query.substr(1)));
    }
    MediaRequestProxy::stopAsync(std::move(proxy));
    EXPECT_TRUE(MediaRequestProxy::waitForStops(10));
}

// A media playlist imports what the multivariant playlist defined from the query of the URL
// the player loaded, and the segments it lists carry it to the origin.
TEST(MediaRequestProxyTest, MediaPlaylistsImportTheVariablesOfTheMultivariantPlaylist) {
    zel::test::LoopbackServer origin;
    origin.reply("GET", "/ch1/master.m3u8", 200,
                 "#EXTM3U\n#EXT-X-DEFINE:QUERYPARAM=\"token\"\n"
                 "#EXT-X-STREAM-INF:BANDWIDTH=500000\nlow/prog.m3u8?token={$token}\n");
    origin.reply("GET", "/ch1/low/prog.m3u8", 200,
                 "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-DEFINE:IMPORT=\"token\"\n"
                 "#EXTINF:2.0,\nseg000.ts?token={$token}\n#EXT-X-ENDLIST\n");
    origin.reply("GET", "/ch1/low/seg000.ts", 200, "segment");
    auto proxy = MediaRequestProxy::start(origin.url("/ch1/master.m3u8?token=t-77"),
                                          std::weak_ptr<AssetResourceLoader>(), nullptr);
    ASSERT_TRUE(proxy);

    const auto variants = uriLines(getOnce(proxy->entryUrl(), 3).reply);
    ASSERT_EQ(variants.size(), 1u);
    ASSERT_EQ(variants[0].rfind("http://127.0.0.1:", 0), 0u) << variants[0];
    const auto segments = uriLines(getOnce(variants[0], 3).reply);
    ASSERT_EQ(segments.size(), 1u);
    ASSERT_EQ(segments[0].rfind("http://127.0.0.1:", 0), 0u) << segments[0];
    const auto segment = getOnce(segments[0], 3);
    EXPECT_EQ(segment.reply.rfind("HTTP/1.1 200", 0), 0u) << segment.reply;
    for (const auto* path : {"/ch1/low/prog.m3u8", "/ch1/low/seg000.ts"}) {
        SCOPED_TRACE(path);
        const auto requests = origin.requestsTo("GET", path);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].query, "token=t-77");
    }
    MediaRequestProxy::stopAsync(std::move(proxy));
    EXPECT_TRUE(MediaRequestProxy::waitForStops(10));
}

// Every request passes through the proxy; a URL the origin fails is asked of it no more than
// the proxy's attempts, then answered at once with a complete error reply, and the owner hears
// once which URL failed and how.
TEST(MediaRequestProxyTest, AFailingOriginIsAnsweredCompletelyWithinTheRetryBound) {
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
        auto proxy = MediaRequestProxy::start(
            origin.url("/vod/index.m3u8"), std::weak_ptr<AssetResourceLoader>(),
            [log](const MediaRequestProxy::Failure& failure) { log->recorder()(failure); });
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
            // The second time, the origin count below shows it is not asked again; the bound
            // only catches an answer that waits for something (a freeze), not a busy machine.
            EXPECT_LT(took, 3.0);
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
            // The second segment of an on-demand stream of 2 s segments: the first still plays.
            EXPECT_EQ(log->segmentStarts[0], std::optional<double>(2.0));
        }
        ASSERT_TRUE(proxy->failure());
        EXPECT_EQ(proxy->failure()->segmentStart, std::optional<double>(2.0));
        MediaRequestProxy::stopAsync(std::move(proxy));
        EXPECT_TRUE(MediaRequestProxy::waitForStops(10));
    }
}

// A request the origin leaves unanswered is answered, completely, as soon as the proxy is told
// the pipeline stops; and so is any request after that, while the server still listens.
TEST(MediaRequestProxyTest, RequestsWaitingForASilentOriginAreAnsweredBeforeItStops) {
    zel::test::FaultInjectingServer origin(zel::test::HlsTestMedia::folder());
    origin.inject("/vod/seg001.ts", {zel::test::MediaFault::stall, 0, 0});
    auto proxy = MediaRequestProxy::start(origin.url("/vod/index.m3u8"),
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
    // Well under the fetcher's own stall time-out (4 s), which answers it otherwise.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
    ASSERT_TRUE(stalled);
    EXPECT_EQ(stalled->reply.rfind("HTTP/1.1 503", 0), 0u) << stalled->reply;
    EXPECT_TRUE(stalled->closedByServer);
    EXPECT_EQ(getOnce(segments[0], 5).reply.rfind("HTTP/1.1 503", 0), 0u) << "and later ones";
    MediaRequestProxy::stopAsync(std::move(proxy));
    EXPECT_TRUE(MediaRequestProxy::waitForStops(10));
}

namespace {

/// The asset's side of content keys: holds every request it is asked until the test answers it
/// with the ClearKey key set of `key`, or refuses it.
class HeldKeyRequests : public AssetResourceLoaderDelegate {
public:
    using Request = std::shared_ptr<AssetResourceLoadingRequest>;
    static inline const std::vector<std::uint8_t> key = {0, 1, 2,  3,  4,  5,  6,  7,
                                                         8, 9, 10, 11, 12, 13, 14, 15};

    bool shouldWaitForLoadingOfRequestedResource(AssetResourceLoader&,
                                                 const Request& request) override {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        changed_.notify_all();
        return true;
    }

    std::size_t count() {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }
    /// The `index`th request, once it has come (null when it does not within 5 s).
    Request await(std::size_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return requests_.size() > index; });
        return requests_.size() > index ? requests_[index] : nullptr;
    }

    static void answer(const Request& request) {
        const std::string contentId = request->url().substr(std::string("skd://").size());
        request->streamingContentKeyRequestData({'c', 'e', 'r', 't'},
                                                {contentId.begin(), contentId.end()});
        auto keyId = zel::platform::sha256(contentId);
        keyId.resize(16);
        using zel::platform::Base64Alphabet;
        const std::string keySet =
            R"({"keys":[{"kty":"oct","kid":")" +
            zel::platform::base64Encode(keyId, Base64Alphabet::url) + R"(","k":")" +
            zel::platform::base64Encode(key, Base64Alphabet::url) + R"("}]})";
        request->respondWithData({keySet.begin(), keySet.end()});
        request->finishLoading();
    }
    static void refuse(const Request& request) {
        request->finishLoadingWithError({-1, "refused by the key service"});
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Request> requests_;
};

/// A proxy for `playlist` whose keys come from a HeldKeyRequests, and what it reports.
struct KeyedProxy {
    explicit KeyedProxy(const std::string& playlist) {
        origin.reply("GET", "/vod/index.m3u8", 200, playlist);
        loader->setDelegate(keys, queue);
        proxy = MediaRequestProxy::start(
            origin.url("/vod/index.m3u8"), loader,
            [log = log](const MediaRequestProxy::Failure& failure) { log->recorder()(failure); });
        proxy->addObserver(requests);
    }
    ~KeyedProxy() {
        MediaRequestProxy::stopAsync(std::move(proxy));
        EXPECT_TRUE(MediaRequestProxy::waitForStops(10));
    }

    /// The proxy's URL of the playlist's first key, from the playlist as the proxy serves it.
    std::string keyUrl() {
        const auto reply = getOnce(proxy->entryUrl(), 5).reply;
        const auto at = reply.find("URI=\"");
        if (at == std::string::npos)
            return {};
        return reply.substr(at + 5, reply.find('"', at + 5) - at - 5);
    }
    /// Once every key request the proxy has issued so far has reached the delegate: they go
    /// through its queue in order.
    void settle() {
        auto done = std::make_shared<std::promise<void>>();
        queue->async([done] { done->set_value(); });
        done->get_future().wait();
    }
    /// Once the proxy serves `count` playlist or key requests.
    bool serving(int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (requests->activity().blockingRequests != count)
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    std::vector<MediaError> failures() {
        std::lock_guard lock(log->mutex);
        return log->errors;
    }

    zel::test::LoopbackServer origin;
    std::shared_ptr<zel::platform::SerialQueue> queue =
        zel::platform::GLibRunLoop::create()->makeSerialQueue("keys");
    std::shared_ptr<HeldKeyRequests> keys = std::make_shared<HeldKeyRequests>();
    std::shared_ptr<AssetResourceLoader> loader = AssetResourceLoader::create();
    std::shared_ptr<FailureLog> log = std::make_shared<FailureLog>();
    // What the server threads see of the requests they serve.
    std::shared_ptr<ReplyFence> requests = std::make_shared<ReplyFence>();
    std::shared_ptr<MediaRequestProxy> proxy;
};

std::string playlistWithKeys(const std::vector<std::string>& keyUris) {
    std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
    int segment = 0;
    for (const auto& uri : keyUris)
        playlist += "#EXT-X-KEY:METHOD=AES-128,URI=\"" + uri + "\"\n#EXTINF:2.0,\nseg00" +
                    std::to_string(segment++) + ".ts\n";
    return playlist + "#EXT-X-ENDLIST\n";
}

/// The body of a reply, and whether it is a 200.
std::pair<bool, std::string> bodyOf(const Exchange& exchange) {
    const auto at = exchange.reply.find("\r\n\r\n");
    return {exchange.reply.rfind("HTTP/1.1 200", 0) == 0,
            at == std::string::npos ? std::string() : exchange.reply.substr(at + 4)};
}

} // namespace

// The demuxer asks for a key only once it holds the first segment: the key a playlist names
// is asked for while the playlist is served, and the demuxer's request then waits for that
// exchange instead of starting another. Whether asked early or not, a key ends the same way:
// the key bytes, or bytes that decrypt nothing and one report of the refusal.
TEST(MediaRequestProxyTest, APlaylistsKeyIsAskedForOnceAsThePlaylistIsServed) {
    const std::string expectedKey(HeldKeyRequests::key.begin(), HeldKeyRequests::key.end());
    struct Case {
        const char* name;
        std::vector<std::string> keyUris;
        bool askedEarly;
        bool refused;
    } cases[] = {
        {"one key", {"skd://content-7", "skd://content-7"}, true, false},
        {"one key, refused", {"skd://content-7"}, true, true},
        // The demuxer starts where it likes: which of two keys it needs first is not known.
        {"two keys", {"skd://content-7", "skd://content-8"}, false, false},
        {"two keys, refused", {"skd://content-7", "skd://content-8"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedProxy t(playlistWithKeys(c.keyUris));
        ASSERT_TRUE(t.proxy);
        const auto keyUrl = t.keyUrl();
        ASSERT_FALSE(keyUrl.empty());
        t.settle();
        EXPECT_EQ(t.keys->count(), c.askedEarly ? 1u : 0u);

        // The demuxer's request waits for the one exchange under way.
        std::optional<Exchange> got;
        std::thread demuxer([&] { got = getOnce(keyUrl, 10); });
        EXPECT_TRUE(t.serving(1));
        // Had it started another, the answer to this one would not end the wait.
        auto request = t.keys->await(0);
        ASSERT_TRUE(request);
        c.refused ? HeldKeyRequests::refuse(request) : HeldKeyRequests::answer(request);
        demuxer.join();
        ASSERT_TRUE(got);
        const auto [ok, body] = bodyOf(*got);
        EXPECT_TRUE(ok);
        EXPECT_EQ(body.size(), 16u);
        EXPECT_EQ(body == expectedKey, !c.refused);
        t.settle();
        EXPECT_EQ(t.keys->count(), 1u);
        const auto failures = t.failures();
        ASSERT_EQ(failures.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(failures[0].code, MediaErrorCode::contentIsNotAuthorized);
            EXPECT_EQ(failures[0].description, "The content key was refused");
        }

        // Asked again, the key takes a road of its own, as every request of the demuxer does;
        // a playlist served again asks for nothing more.
        std::thread again([&] { got = getOnce(keyUrl, 10); });
        auto second = t.keys->await(1);
        ASSERT_TRUE(second);
        HeldKeyRequests::answer(second);
        again.join();
        EXPECT_EQ(bodyOf(*got).second, expectedKey);
        EXPECT_FALSE(t.keyUrl().empty());
        t.settle();
        EXPECT_EQ(t.keys->count(), 2u);
    }
}

// A player stopped before its demuxer came for the key: the exchange started for it is given
// up, so that it asks the key service for nothing more, and nothing is reported.
TEST(MediaRequestProxyTest, AKeyNeverAskedForIsGivenUpWhenTheProxyStops) {
    for (const bool answerEverything : {false, true}) {
        SCOPED_TRACE(answerEverything ? "answering everything first" : "stopped at once");
        auto t = std::make_unique<KeyedProxy>(playlistWithKeys({"skd://content-7"}));
        ASSERT_TRUE(t->proxy);
        ASSERT_FALSE(t->keyUrl().empty());
        t->settle();
        ASSERT_EQ(t->keys->count(), 1u);
        auto request = t->keys->await(0);
        EXPECT_FALSE(request->isFinished());
        if (answerEverything)
            t->proxy->answerEverythingFromNowOn();
        auto log = t->log;
        t.reset();
        ASSERT_TRUE(request->isFinished());
        ASSERT_TRUE(request->error());
        EXPECT_EQ(request->error()->code, MediaErrorCode::contentIsNotAuthorized);
        EXPECT_TRUE(log->errors.empty());
    }
}

namespace {

/// A reply as the demuxer reads it: status, headers in order, and the body.
struct ReadReply {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::vector<std::string> values(const std::string& name) const {
        std::vector<std::string> found;
        for (const auto& [each, value] : headers)
            if (strcasecmp(each.c_str(), name.c_str()) == 0)
                found.push_back(value);
        return found;
    }
};

ReadReply readReply(const std::string& reply) {
    ReadReply read;
    const auto end = reply.find("\r\n\r\n");
    if (reply.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos)
        return read;
    read.status = std::stoi(reply.substr(9, 3));
    std::istringstream lines(reply.substr(0, end));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const auto value = line.find_first_not_of(' ', colon + 1);
        read.headers.emplace_back(line.substr(0, colon),
                                  value == std::string::npos ? "" : line.substr(value));
    }
    read.body = reply.substr(end + 4);
    return read;
}

/// The key URL of the first key in a playlist the proxy served.
std::string firstKeyUrl(const std::string& playlist) {
    const auto at = playlist.find("URI=\"");
    if (at == std::string::npos)
        return {};
    return playlist.substr(at + 5, playlist.find('"', at + 5) - at - 5);
}

} // namespace

// hlsdemux2 reads a key download that failed or came empty as a missing buffer (a critical,
// a leak, and a key of zeros it keeps for the stream): whatever became of a key, its reply is a
// 200 with 16 bytes, and the owner hears why the key could not be had.
TEST(MediaRequestProxyTest, EveryKeyReplyHoldsSixteenBytesWhateverBecameOfTheKey) {
    const std::string key = "0123456789abcdef";
    using zel::test::ScriptedReply;
    struct Case {
        const char* name;
        const char* keyUri;
        std::optional<ScriptedReply> originKey;
        /// What the report's text holds; none is expected when empty.
        std::string reported;
    } cases[] = {
        {"a key from the origin", "key.bin", ScriptedReply::withStatus(200, key), ""},
        {"no one answers custom keys", "skd://content-7", std::nullopt,
         "nothing answers its keys: skd://content-7"},
        {"the origin has no key", "key.bin", ScriptedReply::withStatus(404, "missing"), "HTTP 404"},
        {"the origin keeps failing", "key.bin", ScriptedReply::withStatus(503, "busy"),
         "HTTP 503 (3 attempts)"},
        {"an empty key", "key.bin", ScriptedReply::withStatus(200, ""), "0 bytes"},
        {"a short key", "key.bin", ScriptedReply::withStatus(200, "0123"), "4 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zel::test::LoopbackServer origin;
        origin.reply("GET", "/vod/index.m3u8", 200, playlistWithKeys({c.keyUri}));
        if (c.originKey)
            origin.reply("GET", "/vod/key.bin", *c.originKey);
        auto log = std::make_shared<FailureLog>();
        auto proxy = MediaRequestProxy::start(
            origin.url("/vod/index.m3u8"), std::weak_ptr<AssetResourceLoader>(), log->recorder());
        ASSERT_TRUE(proxy);
        const auto keyUrl = firstKeyUrl(getOnce(proxy->entryUrl(), 5).reply);
        ASSERT_EQ(keyUrl.rfind("http://127.0.0.1:", 0), 0u) << keyUrl;

        const auto exchange = getOnce(keyUrl, 10);
        const auto reply = readReply(exchange.reply);
        EXPECT_EQ(reply.status, 200) << exchange.reply.substr(0, 80);
        EXPECT_EQ(reply.values("Content-Length"), std::vector<std::string>{"16"});
        EXPECT_EQ(reply.body.size(), 16u);
        EXPECT_EQ(reply.body == key, c.reported.empty());
        std::lock_guard lock(log->mutex);
        if (c.reported.empty()) {
            EXPECT_TRUE(log->errors.empty());
        } else {
            ASSERT_EQ(log->errors.size(), 1u);
            EXPECT_EQ(log->errors[0].code, MediaErrorCode::contentIsProtected);
            EXPECT_NE((log->errors[0].description + ": " + log->errors[0].technicalDetail)
                          .find(c.reported),
                      std::string::npos)
                << log->errors[0].description << ": " << log->errors[0].technicalDetail;
        }
        MediaRequestProxy::stopAsync(std::move(proxy));
        EXPECT_TRUE(MediaRequestProxy::waitForStops(10));
    }
}

// hlsdemux2 gives up on a request after 10 s of silence, and a key it gave up on is lost for
// the stream: a key service slower than that, or a player that stops, still gets the demuxer
// its 16 bytes in time.
TEST(MediaRequestProxyTest, AKeyThatDoesNotComeIsAnsweredBeforeTheDemuxerGivesUp) {
    for (const bool stopping : {false, true}) {
        SCOPED_TRACE(stopping ? "the player stops" : "the key service is too slow");
        KeyedProxy t(playlistWithKeys({"skd://content-7"}));
        ASSERT_TRUE(t.proxy);
        const auto keyUrl = t.keyUrl();
        ASSERT_FALSE(keyUrl.empty());
        std::optional<Exchange> got;
        const auto start = std::chrono::steady_clock::now();
        std::thread demuxer([&] { got = getOnce(keyUrl, 15); });
        EXPECT_TRUE(t.serving(1));
        if (stopping)
            t.proxy->answerEverythingFromNowOn();
        demuxer.join();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  10.0);
        ASSERT_TRUE(got);
        const auto reply = readReply(got->reply);
        EXPECT_EQ(reply.status, 200) << got->reply.substr(0, 80);
        EXPECT_EQ(reply.body.size(), 16u);
        const auto failures = t.failures();
        if (stopping) {
            EXPECT_TRUE(failures.empty());
        } else {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].description, "The content key did not come in time");
        }
    }
}

// An origin slower than the network: every reply the proxy gives is the origin's whole answer,
// its headers true to its body, a byte range included.
TEST(MediaRequestProxyTest, ASlowOriginsRepliesComeWholeAndAsTheOriginGaveThem) {
    zel::test::FaultInjectingServer origin(zel::test::HlsTestMedia::folder());
    origin.inject("/vod/*", {zel::test::MediaFault::drip, 0, 0});
    auto log = std::make_shared<FailureLog>();
    auto proxy = MediaRequestProxy::start(origin.url("/vod/index.m3u8"),
                                          std::weak_ptr<AssetResourceLoader>(), log->recorder());
    ASSERT_TRUE(proxy);
    const auto playlist = getOnce(proxy->entryUrl(), 10);
    const auto served = readReply(playlist.reply);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.values("Content-Length"),
              std::vector<std::string>{std::to_string(served.body.size())});
    EXPECT_EQ(served.values("Content-Type"),
              std::vector<std::string>{"application/vnd.apple.mpegurl"});
    EXPECT_EQ(served.body.rfind("#EXTM3U", 0), 0u);
    const auto segments = uriLines(playlist.reply);
    ASSERT_GE(segments.size(), 2u);

    std::ifstream in(zel::test::HlsTestMedia::folder() / "vod" / "seg001.ts", std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(file.size(), 20000u);
    const auto total = std::to_string(file.size());
    struct Case {
        const char* name;
        std::string range;
        std::size_t from;
        std::size_t length;
    } cases[] = {
        {"the whole segment", "", 0, file.size()},
        {"its first packet", "bytes=0-187", 0, 188},
        {"packets from its middle", "bytes=18800-20679", 18800, 1880},
        {"its end", "bytes=" + std::to_string(file.size() - 376) + "-", file.size() - 376, 376},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto exchange =
            getOnce(segments[1], 10, c.range.empty() ? "" : "Range: " + c.range + "\r\n");
        EXPECT_TRUE(exchange.closedByServer);
        const auto reply = readReply(exchange.reply);
        EXPECT_TRUE(reply.status == 200 || reply.status == 206) << exchange.reply.substr(0, 80);
        EXPECT_EQ(reply.values("Content-Length"),
                  std::vector<std::string>{std::to_string(reply.body.size())});
        EXPECT_EQ(reply.values("Content-Type"), std::vector<std::string>{"video/mp2t"});
        EXPECT_TRUE(reply.body == file.substr(c.from, c.length))
            << reply.body.size() << " bytes, " << c.length << " expected";
        if (c.range.empty()) {
            EXPECT_TRUE(reply.values("Content-Range").empty());
        } else {
            EXPECT_EQ(reply.values("Content-Range"),
                      std::vector<std::string>{"bytes " + std::to_string(c.from) + "-" +
                                               std::to_string(c.from + c.length - 1) + "/" +
                                               total});
        }
    }
    {
        std::lock_guard lock(log->mutex);
        EXPECT_TRUE(log->errors.empty());
    }
    MediaRequestProxy::stopAsync(std::move(proxy));
    EXPECT_TRUE(MediaRequestProxy::waitForStops(10));
}

namespace {

/// Writes down what it hears of the proxy's requests, and holds segment replies while told to.
class HeardRequests final : public MediaRequestObserver {
public:
    void requestStarted(const Request& request) override {
        note(request, "started " + request.url);
    }
    void playlistListed(const Request& request, const std::vector<std::string>& segments,
                        bool ended) override {
        note(request, "listed " + std::to_string(segments.size()) + (ended ? " ended" : ""));
    }
    void replyReady(const Request& request, Clock::time_point answerBy) override {
        note(request, "ready");
        std::unique_lock lock(mutex_);
        EXPECT_GT(answerBy, Clock::now());
        changed_.wait(lock, [&] { return !holding_; });
    }
    void requestEnded(const Request& request) override { note(request, "ended"); }
    void replyWritten(const std::string& url) override {
        std::lock_guard lock(mutex_);
        written_.push_back(url);
        changed_.notify_all();
    }

    void hold(bool holding) {
        std::lock_guard lock(mutex_);
        holding_ = holding;
        changed_.notify_all();
    }
    /// What was heard of the requests of `kind`, in order; once `count` things were heard of
    /// them, or after 5 s.
    std::vector<std::string> of(Kind kind, std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5),
                          [&] { return heard_[kind].size() >= count; });
        return heard_[kind];
    }
    /// The URLs whose replies were written, once there are `count`, or after 5 s.
    std::vector<std::string> written(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return written_.size() >= count; });
        return written_;
    }

private:
    void note(const Request& request, const std::string& what) {
        std::lock_guard lock(mutex_);
        heard_[request.kind].push_back(what);
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    std::map<Kind, std::vector<std::string>> heard_;
    std::vector<std::string> written_;
};

} // namespace

// Observers hear each request from its start to its reply written, and a segment's reply goes
// out only once every observer let it.
TEST(MediaRequestProxyTest, ObserversHearEachRequestAndMayHoldASegmentsReply) {
    using Kind = MediaRequestObserver::Kind;
    zel::test::LoopbackServer origin;
    origin.reply("GET", "/vod/index.m3u8", 200,
                 "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nseg000.ts\n#EXTINF:2.0,\n"
                 "seg001.ts\n#EXT-X-ENDLIST\n");
    origin.reply("GET", "/vod/seg000.ts", 200, "segment 0");
    auto proxy = MediaRequestProxy::start(origin.url("/vod/index.m3u8"),
                                          std::weak_ptr<AssetResourceLoader>(), nullptr);
    ASSERT_TRUE(proxy);
    auto heard = std::make_shared<HeardRequests>();
    proxy->addObserver(heard);

    const auto playlist = origin.url("/vod/index.m3u8");
    const auto segments = uriLines(getOnce(proxy->entryUrl(), 5).reply);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(heard->of(Kind::playlist, 3),
              (std::vector<std::string>{"started " + playlist, "listed 2 ended", "ended"}));
    EXPECT_EQ(heard->written(1), std::vector<std::string>{playlist});

    heard->hold(true);
    auto segment = std::async(std::launch::async, [&] { return getOnce(segments[0], 5); });
    const auto segmentUrl = origin.url("/vod/seg000.ts");
    // Held: its handler has not ended.
    EXPECT_EQ(heard->of(Kind::segment, 2),
              (std::vector<std::string>{"started " + segmentUrl, "ready"}));
    heard->hold(false);
    const auto [ok, body] = bodyOf(segment.get());
    EXPECT_TRUE(ok);
    EXPECT_EQ(body, "segment 0");
    EXPECT_EQ(heard->of(Kind::segment, 3).back(), "ended");
    EXPECT_EQ(heard->written(2), (std::vector<std::string>{playlist, segmentUrl}));
    EXPECT_TRUE(heard->of(Kind::key, 0).empty());

    MediaRequestProxy::stopAsync(std::move(proxy));
    EXPECT_TRUE(MediaRequestProxy::waitForStops(10));
}
