/*
 * Fetches playlists, segments and keys over HTTP for callers that block until they get a reply or
 * a failure. A fetch loops over attempts, an attempt follows redirects hop by hop, and each hop is
 * one exchange in which the calling thread sleeps until the loader's completion, the deadline or a
 * stop wakes it. One mutex guards the per-URL failure records, the list of waiting requests and
 * the stop flag, and one condition variable serves every sleeper. Failure counts outlive a single
 * fetch, so a URL given up on fails at once when asked for again. Stopping is permanent.
 */
#include "OriginFetcher.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/net/CurlHttpLoader.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>

namespace zel::platform::av {

namespace {

using Clock = std::chrono::steady_clock;

/// Runs what is posted at once, on the posting thread: the loader's worker hands a reply to
/// the server thread waiting for it, which the main loop must never stand between.
class ImmediateLoop final : public RunLoop {
public:
    void post(Block block) override { block(); }
    // The delay is dropped: the block has run by the time this returns.
    void postAfter(double, Block block) override { block(); }
    std::shared_ptr<Timer> scheduleTimer(double, bool, std::function<void(Timer&)>) override {
        return nullptr;
    }
    double now() const override {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    bool isLoopThread() const override { return true; }
    std::shared_ptr<SerialQueue> makeSerialQueue(std::string) override { return nullptr; }
};

const char* roleName(OriginFetcher::Role role) {
    switch (role) {
    case OriginFetcher::Role::playlist:
        return "playlist";
    case OriginFetcher::Role::segment:
        return "segment";
    case OriginFetcher::Role::key:
        return "key";
    }
    return "resource";
}

bool transientStatus(int status) {
    return status == 408 || status == 429 || status >= 500;
}

// A 401 or 403 outranks the role: a key answered 403 is reported as not authorized, a key answered
// 404 as protected content, and a segment answered 404 as media data that failed to load.
std::int64_t codeFor(OriginFetcher::Role role, std::optional<int> status) {
    if (status && (*status == 401 || *status == 403))
        return MediaErrorCode::contentIsNotAuthorized;
    return role == OriginFetcher::Role::key ? MediaErrorCode::contentIsProtected
                                            : MediaErrorCode::failedToLoadMediaData;
}

std::string descriptionFor(OriginFetcher::Role role) {
    switch (role) {
    case OriginFetcher::Role::playlist:
        return "A playlist of the stream could not be loaded";
    case OriginFetcher::Role::segment:
        return "A segment of the stream could not be loaded";
    case OriginFetcher::Role::key:
        return "A key of the stream could not be loaded";
    }
    return "The stream could not be loaded";
}

bool looksLikePlaylist(const std::string& body) {
    std::size_t at = 0;
    // A byte-order mark or blank lines may come first.
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0)
        at = 3;
    // `at` never passes the end of the body, so the comparison below cannot throw; an empty or too
    // short body simply compares unequal.
    while (at < body.size() && (body[at] == ' ' || body[at] == '\r' || body[at] == '\n'))
        ++at;
    return body.compare(at, 7, "#EXTM3U") == 0;
}

/// One attempt's outcome.
struct Attempt {
    // Set only on success; otherwise `problem` says what went wrong. `status` stays empty when the
    // failure is not about an HTTP status, as with a transport error or an unreadable playlist.
    std::optional<OriginFetcher::Reply> reply;
    std::string problem;
    std::optional<int> status;
    bool transient = false;
    bool timedOut = false;
};

} // namespace

struct OriginFetcher::Impl {
    struct UrlRecord {
        int failures = 0;
        // Once set it is never cleared, and later fetches of the URL return a copy of it.
        std::optional<Failure> final;
    };
    struct Waiting {
        std::string url;
        Clock::time_point since;
    };

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::map<std::string, UrlRecord> records;
    std::map<std::uint64_t, Waiting> waiting;
    std::uint64_t nextWaiting = 0;
    std::shared_ptr<HttpLoader> loader =
        std::make_shared<CurlHttpLoader>(std::make_shared<ImmediateLoop>());

    /// One exchange with the origin; empty when stopping cut it short.
    std::optional<HttpReply> exchange(const std::string& url, const std::string& range,
                                      Clock::time_point deadline) {
        struct Pending {
            std::optional<HttpReply> reply;
        };
        // Shared with the completion, which may still run after this call gave up at its deadline
        // and returned.
        auto pending = std::make_shared<Pending>();
        HttpRequest request;
        request.url = url;
        if (!range.empty())
            request.headers.push_back({"Range", range});
        request.connectTimeoutSeconds = kConnectTimeoutSeconds;
        request.stallTimeoutSeconds = kStallTimeoutSeconds;
        request.timeoutSeconds = 0;
        request.maxBodyBytes = 256 * 1024 * 1024;
        std::unique_lock lock(mutex);
        if (stopping)
            return std::nullopt;
        // Keyed by a number of its own rather than by URL, as several threads may wait for the
        // same URL at once.
        const auto id = nextWaiting++;
        waiting[id] = {url, Clock::now()};
        // The completion takes this mutex and may run inside `send` on this very thread, so
        // holding the lock here would deadlock.
        lock.unlock();
        // The completion may run before send returns, on this thread, or on the loader's.
        loader->send(std::move(request), [this, pending](HttpReply reply) {
            std::lock_guard guard(mutex);
            pending->reply = std::move(reply);
            wake.notify_all();
        });
        lock.lock();
        // The variable is shared, so replies to other requests wake this thread too; the predicate
        // sends it back to sleep. A reply that arrived before the wait began is seen at once.
        const bool answered =
            wake.wait_until(lock, deadline, [&] { return pending->reply || stopping; });
        waiting.erase(id);
        if (!answered && !stopping) {
            HttpReply late;
            late.transportError = "Timeout was reached: no reply within the request's time";
            return late;
        }
        return pending->reply;
    }

    Attempt attempt(const std::string& url, Role role, const std::string& range,
                    Clock::time_point deadline) {
        std::string at = url;
        // Hop 0 is the URL itself, so with a limit of 5 at most six requests go out; a sixth
        // redirect ends the attempt as a failure that is not retried.
        for (int hop = 0; hop <= kMaxRedirects; ++hop) {
            auto reply = exchange(at, range, deadline);
            Attempt result;
            if (!reply) {
                result.problem = "stopping";
                return result;
            }
            if (reply->transportError) {
                result.problem = *reply->transportError;
                result.transient = true;
                // "imeout" matches both "Timeout" and "timeout", including the text `exchange`
                // makes up at the deadline. The result decides between 504 and 502 in `fetch`.
                result.timedOut = result.problem.find("stalled") != std::string::npos ||
                                  result.problem.find("imeout") != std::string::npos;
                return result;
            }
            const int status = reply->status.value_or(0);
            if (status >= 300 && status < 400) {
                auto location = reply->header("Location");
                // Location may be relative, so it is resolved against the URL of the current hop,
                // not the one first asked for.
                auto next = location ? Url::parse(*location, *Url::parse(at)) : std::nullopt;
                if (!next || !next->isWebAddress()) {
                    result.problem =
                        "HTTP " + std::to_string(status) + " without a usable Location";
                    result.status = status;
                    return result;
                }
                at = next->absoluteString();
                continue;
            }
            if (status < 200 || status >= 300) {
                result.problem = "HTTP " + std::to_string(status);
                result.status = status;
                result.transient = transientStatus(status);
                return result;
            }
            Reply ok;
            ok.status = status;
            ok.contentType = reply->header("Content-Type").value_or("");
            ok.contentRange = reply->header("Content-Range").value_or("");
            if (reply->body)
                ok.body.assign(reply->body->begin(), reply->body->end());
            ok.finalUrl = at;
            if (role == Role::playlist && !looksLikePlaylist(ok.body)) {
                // `fetch` recognises this case by the exact text, so both places must change
                // together. It is not transient: one such answer is final for the URL.
                result.problem = "not an HLS playlist";
                return result;
            }
            result.reply = std::move(ok);
            return result;
        }
        Attempt loop;
        loop.problem = "more than " + std::to_string(kMaxRedirects) + " redirects";
        return loop;
    }
};

OriginFetcher::OriginFetcher(std::optional<double> requestDeadlineSeconds)
    : impl_(std::make_unique<Impl>()), requestDeadline_(requestDeadlineSeconds) {}

OriginFetcher::~OriginFetcher() {
    stop();
    // Aborts what is still under way; the completions find their waiters gone or answered.
    impl_->loader.reset();
}

std::variant<OriginFetcher::Reply, OriginFetcher::Failure>
OriginFetcher::fetch(const std::string& url, Role role, const std::string& range) {
    auto& d = *impl_;
    const Failure stopping{
        {MediaErrorCode::failedToLoadMediaData, "The stream was stopped"}, true, 503};
    // One deadline covers all attempts, redirects and backoffs of this call.
    const auto deadline = requestDeadline_
                              ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(*requestDeadline_))
                              : Clock::time_point::max();
    for (;;) {
        {
            std::lock_guard lock(d.mutex);
            if (d.stopping)
                return stopping;
            // Looked up on every turn, so a fetch back from its backoff also ends here if another
            // thread gave up on the URL meanwhile.
            if (const auto& final = d.records[url].final)
                return *final;
        }
        auto result = d.attempt(url, role, range, deadline);
        std::unique_lock lock(d.mutex);
        if (d.stopping)
            return stopping;
        auto& record = d.records[url];
        if (result.reply) {
            // Only failures in a row count towards the limit.
            record.failures = 0;
            return std::move(*result.reply);
        }
        ++record.failures;
        const bool retry = result.transient && record.failures < kAttempts;
        // Doubles with each failure: 0.25 s after the first, 0.5 s after the second; the third
        // ends the attempts.
        const auto backoff = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(kFirstBackoffSeconds * (1 << (record.failures - 1))));
        if (retry && Clock::now() + backoff < deadline) {
            d.wake.wait_for(lock, backoff, [&] { return d.stopping; });
            continue;
        }
        char attempts[48];
        std::snprintf(attempts, sizeof attempts, " (%d attempt%s)", record.failures,
                      record.failures == 1 ? "" : "s");
        Failure failure;
        const bool unreadable = result.problem == "not an HLS playlist";
        failure.error = {
            unreadable ? MediaErrorCode::failedToParse : codeFor(role, result.status),
            unreadable ? "A playlist of the stream could not be read" : descriptionFor(role),
            std::string("origin ") + roleName(role) + " " + url + ": " + result.problem + attempts};
        failure.status = result.status ? *result.status : result.timedOut ? 504 : 502;
        // Not final when attempts remain but the backoff would pass the deadline. The count is
        // kept, so the next fetch of this URL goes on from it.
        failure.final = !retry;
        if (failure.final)
            record.final = failure;
        else
            failure.status = 504;
        return failure;
    }
}

// Wakes threads waiting for a reply as well as those in a backoff; each rechecks the flag under
// the mutex.
void OriginFetcher::stop() {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->wake.notify_all();
}

std::optional<std::pair<std::string, double>> OriginFetcher::longestWaiting() const {
    std::lock_guard lock(impl_->mutex);
    std::optional<std::pair<std::string, double>> longest;
    const auto now = Clock::now();
    // An entry covers a single exchange, so the time starts anew with each redirect or attempt, a
    // backoff does not show, and the URL is that of the current hop.
    for (const auto& [id, each] : impl_->waiting) {
        const double seconds = std::chrono::duration<double>(now - each.since).count();
        if (!longest || seconds > longest->second)
            longest = std::make_pair(each.url, seconds);
    }
    return longest;
}

} // namespace zel::platform::av
