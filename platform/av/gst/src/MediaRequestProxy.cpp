#include "MediaRequestProxy.hpp"

#include "ContentKeyExchange.hpp"
#include "GstWorkarounds.hpp"
#include "HlsPlaylistRewriter.hpp"
#include "HlsSegmentTimes.hpp"
#include "MediaRequestObserver.hpp"
#include "OriginFetcher.hpp"
#include "OutstandingWork.hpp"

#include "zel/platform/Base64.hpp"
#include "zel/platform/Url.hpp"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <variant>

namespace zel::platform::av {

namespace {

// However long the key service takes, the demuxer's request is answered within the bound
// every request keeps to: hlsdemux2 gives up on a silent server after 10 s, and a key it gave
// up on is as lost as a refused one (it never asks for that key again).
constexpr auto kKeyWait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
    std::chrono::duration<double>(OriginFetcher::kRequestDeadlineSeconds));
// The longest the reply of a segment that came waits for the preroll: a preroll that needs it
// after all would stall meanwhile.
constexpr auto kLongestPrerollHold = std::chrono::seconds(2);

std::string randomPath() {
    std::random_device random;
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
    return text;
}

// Proxies handed to stopAsync and not stopped yet.
OutstandingWork& stops() {
    static auto* work = new OutstandingWork();
    return *work;
}

/// What the requests being served share with each other and with the owner.
struct ServingState {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    std::optional<MediaError> failure;
    // The earliest segment of an on-demand stream that failed for good: what plays before it
    // still plays.
    std::optional<MediaRequestProxy::Failure> segmentFailure;
    // Where segments of on-demand streams start, by URL, and the start of the latest answered.
    std::map<std::string, double> segmentStarts;
    std::optional<double> readingAt;
    // Where the pipeline prerolls from, while it does.
    std::optional<double> prerollFrom;
    // The last request the fetcher gave up on without giving up on its URL.
    std::optional<MediaError> lastProblem;
    int requestsBeingServed = 0;
};

} // namespace

struct MediaRequestProxy::Impl {
    Impl(const GstWorkarounds& workarounds, std::weak_ptr<AssetResourceLoader> loader)
        : fetcher(workarounds.requestDeadline
                      ? std::optional<double>(OriginFetcher::kRequestDeadlineSeconds)
                      : std::nullopt),
          failedKeyAsBytes(workarounds.failedKeyAsBytes), contentKeys(std::move(loader), kKeyWait) {
    }

    httplib::Server server;
    std::thread thread;
    std::string prefix;
    std::string entry;
    ServingState state;
    OriginFetcher fetcher;
    const bool failedKeyAsBytes;
    ContentKeyExchange contentKeys;
    std::mutex observersMutex;
    std::vector<std::shared_ptr<MediaRequestObserver>> observers;
    std::atomic<std::uint64_t> nextRequest{0};
    // What the last multivariant playlist served defined, for its media playlists to import.
    std::mutex variablesMutex;
    HlsVariables::Values multivariantVariables;

    // The URL travels in the path, base64url: GStreamer unescapes parts of a query and
    // cpp-httplib refuses a second '?', while these characters pass both untouched.
    std::string playlistUrl(const std::string& url) const {
        return prefix + "/p/" + base64Encode(url, Base64Alphabet::url) + ".m3u8";
    }
    std::string keyUrl(const std::string& url) const {
        return prefix + "/k/" + base64Encode(url, Base64Alphabet::url);
    }
    std::string resourceUrl(const std::string& url, bool isKey) const {
        return prefix + (isKey ? "/h/" : "/s/") + base64Encode(url, Base64Alphabet::url);
    }

    void servePlaylist(const httplib::Request& req, httplib::Response& res);
    void serveResource(const httplib::Request& req, httplib::Response& res,
                       OriginFetcher::Role role);
    void serveKey(const httplib::Request& req, httplib::Response& res);
    /// hlsdemux2 1.22 cannot take a failed or empty key download (it reads the buffer that is
    /// not there, leaks, and decrypts with a key of zeros it keeps): a key reply is always a
    /// 200 with 16 bytes, and a key that could not be had is reported instead.
    void answerKey(std::variant<OriginFetcher::Reply, OriginFetcher::Failure>& fetched,
                   const Url& url, httplib::Response& res);
    /// Holds the reply of a segment that starts after where the pipeline prerolls from
    /// until the preroll is done, at most until `until`.
    void waitForPreroll(const std::string& url, std::chrono::steady_clock::time_point until);
    /// The first step of every way of stopping: from now on everything is answered at once.
    void beginStopping();
    /// Answers the pipeline at once with a complete error reply and tells the owner, the
    /// first time, which URL failed and how.
    void answerFailure(const std::string& url, const OriginFetcher::Failure& failure,
                       httplib::Response& res) {
        res.status = failure.status;
        res.set_content(failure.error.technicalDetail, "text/plain");
        std::optional<double> segmentStart;
        {
            std::lock_guard lock(state.mutex);
            if (state.stopping)
                return;
            if (!failure.final) {
                state.lastProblem = failure.error;
                return;
            }
            if (auto start = state.segmentStarts.find(url); start != state.segmentStarts.end())
                segmentStart = start->second;
        }
        report(failure.error, segmentStart);
    }
    /// Tells every observer, on the calling server thread.
    template <typename Call> void tell(Call call) {
        std::vector<std::shared_ptr<MediaRequestObserver>> told;
        {
            std::lock_guard lock(observersMutex);
            told = observers;
        }
        for (const auto& observer : told)
            call(*observer);
    }
    /// A request being served, as the observers hear of it from start to end.
    struct Observed {
        Observed(Impl& proxy, MediaRequestObserver::Kind kind, std::string url)
            : proxy(proxy), request{proxy.nextRequest++, kind, std::move(url)} {
            proxy.tell(
                [this](MediaRequestObserver& observer) { observer.requestStarted(request); });
        }
        ~Observed() {
            proxy.tell([this](MediaRequestObserver& observer) { observer.requestEnded(request); });
        }
        Observed(const Observed&) = delete;
        Observed& operator=(const Observed&) = delete;
        Impl& proxy;
        MediaRequestObserver::Request request;
    };
    /// Counts the requests being served, so that a teardown can wait for their answers.
    struct Serving {
        explicit Serving(ServingState& state) : state(state) {
            std::lock_guard lock(state.mutex);
            ++state.requestsBeingServed;
        }
        ~Serving() {
            std::lock_guard lock(state.mutex);
            --state.requestsBeingServed;
            state.changed.notify_all();
        }
        ServingState& state;
    };
    void report(const MediaError& error, std::optional<double> segmentStart = std::nullopt) {
        bool news = false;
        {
            std::lock_guard lock(state.mutex);
            auto& held = state.segmentFailure;
            if (segmentStart && (!held || *segmentStart < *held->segmentStart)) {
                held = MediaRequestProxy::Failure{error, segmentStart};
                news = !state.failure;
            } else if (!segmentStart && !state.failure) {
                state.failure = error;
                news = true;
            }
        }
        if (news && onFailure)
            onFailure({error, segmentStart});
    }
    /// Records the first failure and tells the owner, then answers the demuxer with bytes
    /// that decrypt nothing: hlsdemux2 1.22 mishandles a failed key download (it reads a
    /// missing buffer and leaks), while a key that does not fit only fails its typefinding.
    /// Without that workaround, the demuxer gets the refusal as it is.
    void fail(MediaError error, httplib::Response& res) {
        report(error);
        answerNoKey(res);
    }
    /// As `fail`, but only reports while the proxy still serves: a key given up on because the
    /// player stops is no failure of the stream.
    void failUnlessStopping(MediaError error, httplib::Response& res) {
        if (stopping())
            answerNoKey(res);
        else
            fail(std::move(error), res);
    }
    /// Every key reply is a 200 with 16 bytes, whatever became of the key (without that
    /// workaround, a refusal).
    void answerNoKey(httplib::Response& res) const {
        if (!failedKeyAsBytes) {
            res.status = 403;
            return;
        }
        std::random_device random;
        std::string noKey(16, '\0');
        for (auto& byte : noKey)
            byte = static_cast<char>(random());
        res.status = 200;
        res.set_content(noKey, "application/octet-stream");
    }
    bool stopping() const {
        std::lock_guard lock(state.mutex);
        return state.stopping;
    }

    std::function<void(const MediaRequestProxy::Failure&)> onFailure;
};

namespace {

/// The URL a proxy path carries; empty when it carries none.
std::string carriedUrl(const httplib::Request& req) {
    if (req.matches.size() < 2)
        return {};
    const auto bytes = base64Decode(req.matches[1].str(), Base64Alphabet::url);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

/// `url` with the query the pipeline added to its request: a live playlist's blocking reload
/// (`_HLS_msn`, `_HLS_part`) or delta update (`_HLS_skip`) is the origin's to answer. Each item
/// goes as the pipeline wrote it; one that cannot stand in a URL is left out.
Url withRequestQuery(const Url& url, const httplib::Request& req) {
    const std::size_t question = req.target.find('?');
    if (question == std::string::npos)
        return url;
    Url forwarded = url;
    std::string_view query(req.target);
    query.remove_prefix(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        if (const auto item = query.substr(0, amp); !item.empty())
            if (auto appended = forwarded.appendingPercentEncodedQueryItem(item))
                forwarded = std::move(*appended);
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return forwarded;
}

} // namespace

void MediaRequestProxy::Impl::servePlaylist(const httplib::Request& req, httplib::Response& res) {
    Serving serving(state);
    const auto url = Url::parse(carriedUrl(req));
    const bool served = url && url->host() && url->isWebAddress();
    Observed observed(*this, MediaRequestObserver::Kind::playlist,
                      served ? url->absoluteString() : std::string());
    if (!served) {
        res.status = 400;
        return;
    }
    const auto& playlist = observed.request.url;
    auto fetched = fetcher.fetch(withRequestQuery(*url, req).absoluteString(),
                                 OriginFetcher::Role::playlist, "");
    if (auto* failure = std::get_if<OriginFetcher::Failure>(&fetched)) {
        answerFailure(playlist, *failure, res);
        return;
    }
    const auto& reply = std::get<OriginFetcher::Reply>(fetched);
    // After a redirect, relative URIs resolve against where the playlist was found.
    const auto base = Url::parse(reply.finalUrl).value_or(*url);
    // The segments it lists tell its stream's downloads apart from the others'.
    std::vector<std::string> segments;
    std::vector<std::string> keys;
    const HlsPlaylistRewriter listing{[this](const std::string& u) { return playlistUrl(u); },
                                      [this, &keys](const std::string& u) {
                                          keys.push_back(u);
                                          return keyUrl(u);
                                      },
                                      [this, &segments](const std::string& u, bool isKey) {
                                          if (!isKey)
                                              segments.push_back(u);
                                          return resourceUrl(u, isKey);
                                      }};
    HlsPlaylistRewriter::VariableSources sources{url->absoluteString(), {}};
    {
        std::lock_guard lock(variablesMutex);
        sources.multivariant = multivariantVariables;
    }
    auto rewritten = listing.rewrite(reply.body, base, sources);
    if (rewritten.multivariant) {
        std::lock_guard lock(variablesMutex);
        multivariantVariables = std::move(rewritten.variables);
    }
    res.set_content(std::move(rewritten.playlist), "application/vnd.apple.mpegurl");
    // The demuxer asks for a playlist's key only once it holds the first segment: asked for
    // now, the key's exchange runs alongside that download.
    contentKeys.askAhead(keys);
    const bool onDemand = reply.body.find("#EXT-X-ENDLIST") != std::string::npos;
    tell([&](MediaRequestObserver& observer) {
        observer.playlistListed(observed.request, segments, onDemand);
    });
    // A live playlist's times count from a window that moves: only an on-demand stream's
    // segments have a place on the item's timeline.
    if (onDemand) {
        auto starts = hlsSegmentStartTimes(reply.body, base);
        std::lock_guard lock(state.mutex);
        state.segmentStarts.merge(starts);
    }
}

void MediaRequestProxy::Impl::serveResource(const httplib::Request& req, httplib::Response& res,
                                            OriginFetcher::Role role) {
    Serving serving(state);
    const auto arrival = std::chrono::steady_clock::now();
    const auto url = Url::parse(carriedUrl(req));
    const bool segment = role == OriginFetcher::Role::segment;
    Observed observed(
        *this, segment ? MediaRequestObserver::Kind::segment : MediaRequestObserver::Kind::key,
        url ? url->absoluteString() : std::string());
    if (!url || !url->host() || !url->isWebAddress()) {
        res.status = 400;
        return;
    }
    auto fetched = fetcher.fetch(url->absoluteString(), role, req.get_header_value("Range"));
    auto* failure = std::get_if<OriginFetcher::Failure>(&fetched);
    if (segment) {
        // An error reply completes a download as much as a segment does. Within the answer
        // bound the fetcher keeps to, or else a minute, the demuxer's own patience many
        // times over.
        const double bound = fetcher.requestDeadline().value_or(60.0);
        const auto answerBy =
            arrival + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(bound));
        tell([&](MediaRequestObserver& observer) {
            observer.replyReady(observed.request, answerBy);
        });
        // A failure waits as long as the answer bound allows; a segment that came waits no
        // longer than a moment, as a preroll that needs it after all would stall.
        waitForPreroll(
            url->absoluteString(),
            failure && failure->final
                ? answerBy
                : std::min(std::chrono::steady_clock::now() + kLongestPrerollHold, answerBy));
    }
    if (role == OriginFetcher::Role::key) {
        answerKey(fetched, *url, res);
        return;
    }
    if (failure) {
        answerFailure(url->absoluteString(), *failure, res);
        return;
    }
    if (segment) {
        std::lock_guard lock(state.mutex);
        if (auto start = state.segmentStarts.find(url->absoluteString());
            start != state.segmentStarts.end())
            state.readingAt = start->second;
    }
    auto& reply = std::get<OriginFetcher::Reply>(fetched);
    res.status = reply.status;
    if (!reply.contentRange.empty())
        res.set_header("Content-Range", reply.contentRange);
    res.set_content(std::move(reply.body), reply.contentType.empty()
                                               ? std::string("application/octet-stream")
                                               : reply.contentType);
}

void MediaRequestProxy::Impl::waitForPreroll(const std::string& url,
                                             std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(state.mutex);
    const auto start = state.segmentStarts.find(url);
    if (start == state.segmentStarts.end())
        return;
    state.changed.wait_until(lock, until, [&] {
        return !state.prerollFrom || start->second <= *state.prerollFrom || state.stopping;
    });
}

void MediaRequestProxy::Impl::answerKey(
    std::variant<OriginFetcher::Reply, OriginFetcher::Failure>& fetched, const Url& url,
    httplib::Response& res) {
    // A key the origin failed for, even once, is final: the demuxer does not ask for it again.
    if (auto* failure = std::get_if<OriginFetcher::Failure>(&fetched)) {
        failUnlessStopping(failure->error, res);
        return;
    }
    auto& reply = std::get<OriginFetcher::Reply>(fetched);
    if (reply.body.size() != 16) {
        failUnlessStopping({MediaErrorCode::contentIsProtected,
                            "A key of the stream could not be loaded",
                            "origin key " + url.absoluteString() + ": " +
                                std::to_string(reply.body.size()) + " bytes, not a 16-byte key"},
                           res);
        return;
    }
    res.set_content(std::move(reply.body), "application/octet-stream");
}

void MediaRequestProxy::Impl::serveKey(const httplib::Request& req, httplib::Response& res) {
    Observed observed(*this, MediaRequestObserver::Kind::key, carriedUrl(req));
    const auto& uri = observed.request.url;
    if (uri.empty()) {
        res.status = 404;
        return;
    }
    auto answer = contentKeys.key(uri);
    if (auto* key = std::get_if<ContentKeyExchange::Data>(&answer)) {
        res.set_content(std::string(key->begin(), key->end()), "application/octet-stream");
    } else if (auto* failure = std::get_if<ContentKeyExchange::Failure>(&answer)) {
        if (failure->onlyWhileServing)
            failUnlessStopping(std::move(failure->error), res);
        else
            fail(std::move(failure->error), res);
    } else {
        answerNoKey(res);
    }
}

std::shared_ptr<MediaRequestProxy>
MediaRequestProxy::start(const std::string& originUrl, std::weak_ptr<AssetResourceLoader> loader,
                         std::function<void(const Failure&)> onFailure) {
    return start(originUrl, std::move(loader), std::move(onFailure), GstWorkarounds::all());
}

std::shared_ptr<MediaRequestProxy>
MediaRequestProxy::start(const std::string& originUrl, std::weak_ptr<AssetResourceLoader> loader,
                         std::function<void(const Failure&)> onFailure,
                         const GstWorkarounds& workarounds) {
    auto impl = std::make_unique<Impl>(workarounds, std::move(loader));
    impl->onFailure = std::move(onFailure);
    // With Nagle on, each answer's body would wait for the ACK of its header write, which a
    // client delays by about 40 ms on a connection it has used before.
    impl->server.set_tcp_nodelay(true);
    // The server library waits on an idle kept-alive connection by polling it about a hundred
    // times a second, for five seconds after each answer: through a whole on-demand item's
    // start, and for ever on a live one whose playlists come every few seconds. A new
    // connection on the loopback costs far less, so each one closes after its answer.
    impl->server.set_keep_alive_max_count(1);
    const int port = impl->server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return nullptr;
    const std::string path = "/" + randomPath();
    impl->prefix = "http://127.0.0.1:" + std::to_string(port) + path;
    impl->entry = impl->playlistUrl(originUrl);
    auto* self = impl.get();
    // The server library would cut the pipeline's Range out of the body once more after the
    // origin did, and add a Content-Range of its own: a segment's byte range would arrive
    // short or empty. The origin answers the Range; its reply goes out as it came.
    impl->server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        // The request is the library's own mutable object, passed to us as const.
        const_cast<httplib::Request&>(req).ranges.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Called once a reply was written.
    impl->server.set_logger([self](const httplib::Request& req, const httplib::Response&) {
        const auto url = carriedUrl(req);
        self->tell([&](MediaRequestObserver& observer) { observer.replyWritten(url); });
    });
    impl->server.Get(path + "/p/([A-Za-z0-9_-]+)\\.m3u8",
                     [self](const httplib::Request& req, httplib::Response& res) {
                         self->servePlaylist(req, res);
                     });
    impl->server.Get(path + "/s/([A-Za-z0-9_-]+)",
                     [self](const httplib::Request& req, httplib::Response& res) {
                         self->serveResource(req, res, OriginFetcher::Role::segment);
                     });
    impl->server.Get(path + "/h/([A-Za-z0-9_-]+)",
                     [self](const httplib::Request& req, httplib::Response& res) {
                         self->serveResource(req, res, OriginFetcher::Role::key);
                     });
    impl->server.Get(
        path + "/k/([A-Za-z0-9_-]+)",
        [self](const httplib::Request& req, httplib::Response& res) { self->serveKey(req, res); });
    impl->thread = std::thread([self] { self->server.listen_after_bind(); });
    return std::shared_ptr<MediaRequestProxy>(new MediaRequestProxy(std::move(impl)));
}

MediaRequestProxy::MediaRequestProxy(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

void MediaRequestProxy::Impl::beginStopping() {
    tell([](MediaRequestObserver& observer) { observer.stopping(); });
    {
        std::lock_guard lock(state.mutex);
        state.stopping = true;
        state.changed.notify_all();
    }
    contentKeys.stop();
    fetcher.stop();
}

MediaRequestProxy::~MediaRequestProxy() {
    // Requests waiting for the origin are answered first, then the server stops.
    impl_->beginStopping();
    impl_->server.stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

const std::string& MediaRequestProxy::entryUrl() const {
    return impl_->entry;
}

std::optional<std::pair<std::string, double>> MediaRequestProxy::longestWaiting() const {
    return impl_->fetcher.longestWaiting();
}

std::optional<MediaRequestProxy::Failure> MediaRequestProxy::failure() const {
    auto& state = impl_->state;
    std::lock_guard lock(state.mutex);
    if (state.failure)
        return Failure{*state.failure, std::nullopt};
    if (state.segmentFailure)
        return state.segmentFailure;
    if (state.lastProblem)
        return Failure{*state.lastProblem, std::nullopt};
    return std::nullopt;
}

std::optional<double> MediaRequestProxy::readingAt() const {
    std::lock_guard lock(impl_->state.mutex);
    return impl_->state.readingAt;
}

void MediaRequestProxy::setPrerolling(std::optional<double> from) {
    std::lock_guard lock(impl_->state.mutex);
    impl_->state.prerollFrom = from;
    impl_->state.changed.notify_all();
}

void MediaRequestProxy::addObserver(std::shared_ptr<MediaRequestObserver> observer) {
    std::lock_guard lock(impl_->observersMutex);
    impl_->observers.push_back(std::move(observer));
}

void MediaRequestProxy::answerEverythingFromNowOn() {
    impl_->beginStopping();
}

void MediaRequestProxy::waitForAnswers(double seconds) {
    std::unique_lock lock(impl_->state.mutex);
    impl_->state.changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                  [&] { return impl_->state.requestsBeingServed == 0; });
}

void MediaRequestProxy::stopAsync(std::shared_ptr<MediaRequestProxy> proxy) {
    if (!proxy)
        return;
    proxy->impl_->beginStopping();
    stops().begin();
    std::thread([proxy = std::move(proxy)]() mutable {
        proxy.reset();
        stops().end();
    }).detach();
}

bool MediaRequestProxy::waitForStops(double seconds) {
    return stops().waitUntilNone(seconds);
}

int MediaRequestProxy::pendingStops() {
    return stops().running();
}

} // namespace zel::platform::av
