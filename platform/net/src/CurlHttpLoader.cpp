/*
 * Runs HTTP exchanges on one worker thread that drives a libcurl multi handle. send() wraps the
 * request in an Exchange and queues it under a mutex; the worker swaps the queue out, configures
 * an easy handle for each exchange and keeps it in a map local to run() until libcurl reports it
 * done. The callbacks gather headers and body into the Exchange, and the outcome is posted to the
 * run loop instead of being called on the worker. Success, failure and shutdown alike end in
 * Exchange::deliver.
 */
#include "zel/platform/net/CurlHttpLoader.hpp"

#include "LiveExchanges.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/net/HttpHeaderCollector.hpp"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace zel::platform {

namespace {

// Counts Exchange objects between construction and destruction. Relaxed order is enough because no
// other data is published through it.
std::atomic<long> liveExchanges{0};

void initialiseCurlOnce() {
    static std::once_flag once;
    // If the initialisation throws, the flag stays unset and the next Worker tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw std::runtime_error("libcurl could not be initialised");
        }
    });
}

std::string_view trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

/// One request on its way: owns the easy handle and everything libcurl points into.
struct Exchange {
    // libcurl reads the body straight from here without copying it, so the request must not change
    // while the transfer runs.
    HttpRequest request;
    HttpLoader::Completion completion;
    // Weak: the worker must never hold the last reference to a loop, or the loop (and every
    // block queued on it, with what those hold) would be destroyed on the worker thread.
    std::weak_ptr<RunLoop> loop;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpHeaderCollector responseHeaders;
    std::vector<std::uint8_t> responseBody;
    // Set by onResponseBody so that finish() can tell this cut-off from other write errors.
    bool bodyTooLarge = false;
    // When a byte last came (or the exchange started); the stall time-out counts from here.
    std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
    // Header and body bytes together, as of the last onProgress call that saw them change.
    curl_off_t bytesSeen = 0;
    curl_off_t headerBytes = 0;
    bool stalled = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Exchange(HttpRequest request, HttpLoader::Completion completion, std::shared_ptr<RunLoop> loop)
        : request(std::move(request)), completion(std::move(completion)), loop(std::move(loop)) {
        liveExchanges.fetch_add(1, std::memory_order_relaxed);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    ~Exchange() {
        liveExchanges.fetch_sub(1, std::memory_order_relaxed);
        // The easy handle goes first because it still refers to the header list and the error
        // buffer. It must have left the multi handle by now.
        if (easy) {
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headerList);
    }

    void deliver(HttpReply reply) {
        // The completion and reply move into the posted block, so the exchange may be destroyed
        // right afterwards. Resetting the loop makes a second call do nothing.
        auto target = loop.lock();
        loop.reset();
        if (!completion || !target) {
            // Nobody is left to answer: the completion goes with the exchange.
            return;
        }
        target->post([completion = std::move(completion), reply = std::move(reply)]() mutable {
            completion(std::move(reply));
        });
    }

    void fail(std::string error) {
        HttpReply reply;
        reply.transportError = std::move(error);
        deliver(std::move(reply));
    }
};

size_t onResponseHeader(char* data, size_t size, size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    exchange.headerBytes += static_cast<curl_off_t>(length);
    // Returning short makes libcurl stop the transfer.
    return exchange.responseHeaders.addLine(std::string_view(data, length)) ? length : 0;
}

int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t) {
    auto& exchange = *static_cast<Exchange*>(user);
    const auto now = std::chrono::steady_clock::now();
    // Headers count as progress too: they are bytes of the reply.
    const curl_off_t seen = downloaded + exchange.headerBytes;
    if (seen != exchange.bytesSeen) {
        exchange.bytesSeen = seen;
        exchange.lastProgress = now;
        return 0;
    }
    // Uploaded bytes do not reset this clock. With a limit of 5, a silence of 4.9 seconds passes
    // and one of 5.0 ends the transfer, noticed at libcurl's next call here.
    const double silent = std::chrono::duration<double>(now - exchange.lastProgress).count();
    if (silent < exchange.request.stallTimeoutSeconds)
        return 0;
    // A non-zero return makes libcurl abort the transfer.
    exchange.stalled = true;
    return 1;
}

size_t onResponseBody(char* data, size_t size, size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    const auto& limit = exchange.request.maxBodyBytes;
    // The stored size never passes the limit, so the subtraction cannot wrap. With a limit of 100
    // and 90 bytes held, a chunk of 10 fits and a chunk of 11 is refused whole.
    if (limit && length > *limit - exchange.responseBody.size()) {
        // Returning short makes libcurl stop the transfer.
        exchange.bodyTooLarge = true;
        return 0;
    }
    exchange.responseBody.insert(exchange.responseBody.end(), data, data + length);
    return length;
}

std::string describe(CURLcode code, const char* detail) {
    std::string text = curl_easy_strerror(code);
    if (detail[0] != '\0') {
        text += ": ";
        text += trim(detail);
    }
    return text;
}

/// Sets up the easy handle for `exchange`; returns an error text when libcurl refuses.
std::optional<std::string> configure(Exchange& exchange) {
    // Static because libcurl keeps the pointer. A null pointer would make it ask its read callback
    // for the body instead.
    static const char emptyBody[] = "";
    CURL* easy = exchange.easy;
    const HttpRequest& request = exchange.request;
    CURLcode code = CURLE_OK;
    // After the first failure the remaining options are skipped, so the one check at the end sees
    // the first error. The setter is variadic, so each value must already have the exact type its
    // option expects.
    const auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) {
            code = curl_easy_setopt(easy, option, value);
        }
    };

    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_ERRORBUFFER, exchange.errorBuffer);
    set(CURLOPT_HEADERFUNCTION, &onResponseHeader);
    set(CURLOPT_HEADERDATA, &exchange);
    set(CURLOPT_WRITEFUNCTION, &onResponseBody);
    set(CURLOPT_WRITEDATA, &exchange);
    if (request.timeoutSeconds > 0) {
        // libcurl reads 0 as no time-out, so a tiny positive value must not round down to it:
        // 0.0002 seconds becomes 1 ms.
        const auto ms = std::max(1L, std::lround(request.timeoutSeconds * 1000.0));
        set(CURLOPT_TIMEOUT_MS, ms);
    }
    if (request.connectTimeoutSeconds > 0) {
        // Here 0 would select libcurl's own default, hence the same lower bound.
        const auto ms = std::max(1L, std::lround(request.connectTimeoutSeconds * 1000.0));
        set(CURLOPT_CONNECTTIMEOUT_MS, ms);
    }
    if (request.stallTimeoutSeconds > 0) {
        set(CURLOPT_XFERINFOFUNCTION, &onProgress);
        set(CURLOPT_XFERINFODATA, &exchange);
        set(CURLOPT_NOPROGRESS, 0L);
    }

    bool hasContentType = false;
    bool hasExpect = false;
    for (const auto& [name, value] : request.headers) {
        hasContentType = hasContentType || headerNameEquals(name, "Content-Type");
        hasExpect = hasExpect || headerNameEquals(name, "Expect");
        // "Name;" is how libcurl is told to send a header with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        // libcurl copies the text, so the local line may go out of scope.
        exchange.headerList = curl_slist_append(exchange.headerList, line.c_str());
    }

    const auto sendBody = [&](const std::vector<std::uint8_t>* body) {
        // The size is given explicitly because the body may contain zero bytes, which would
        // otherwise end it early.
        const bool empty = !body || body->empty();
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(empty ? 0 : body->size()));
        set(CURLOPT_POSTFIELDS, empty ? emptyBody : reinterpret_cast<const char*>(body->data()));
        // Setting the post fields already makes this a POST; for other methods only the method
        // word is replaced, so a GET with a body still goes out as GET.
        if (request.method != "POST") {
            set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        if (!hasContentType) {
            // Otherwise libcurl labels every body as a form.
            exchange.headerList = curl_slist_append(exchange.headerList, "Content-Type:");
        }
    };
    // A body decides first, whatever the method. A POST without one still takes the body path, to
    // announce a length of 0, and HEAD needs its own option or libcurl would wait for a body that
    // never comes.
    if (request.body) {
        sendBody(&*request.body);
    } else if (request.method == "POST") {
        sendBody(nullptr);
    } else if (request.method == "GET") {
        set(CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else {
        set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!hasExpect) {
        // A large body would otherwise wait for "100 Continue" first.
        exchange.headerList = curl_slist_append(exchange.headerList, "Expect:");
    }
    set(CURLOPT_HTTPHEADER, exchange.headerList);

    if (code != CURLE_OK) {
        return describe(code, "");
    }
    return std::nullopt;
}

} // namespace

// A momentary figure that covers queued and running exchanges; one whose reply is already posted
// counts until it is destroyed.
long liveHttpExchanges() {
    return liveExchanges.load(std::memory_order_relaxed);
}

/// The multi handle and the thread that drives it. The thread holds the worker too, so that
/// it stays valid however the loader ends.
class CurlHttpLoader::Worker : public std::enable_shared_from_this<Worker> {
public:
    // The thread cannot start here, since shared_from_this() works only once the shared pointer
    // exists; enqueue() starts it on the first send.
    Worker() {
        initialiseCurlOnce();
        multi_ = curl_multi_init();
        if (!multi_) {
            throw std::runtime_error("libcurl could not create a multi handle");
        }
    }

    ~Worker() {
        // Left here only when the thread never started or could not take them.
        abortAll(incoming_);
        curl_multi_cleanup(multi_);
    }

    void enqueue(std::unique_ptr<Exchange> exchange) {
        {
            // The stop flag and the queue share this lock, so an exchange is either refused here
            // or queued before run() empties the queue for the last time.
            std::lock_guard lock(mutex_);
            if (stopping_) {
                exchange->fail("cancelled: the loader was destroyed");
                return;
            }
            incoming_.push_back(std::move(exchange));
            if (!thread_.joinable()) {
                thread_ = std::thread([self = shared_from_this()] { self->run(); });
            }
        }
        // Cuts the worker's poll short; otherwise a new request could wait up to a second. A
        // wakeup sent before the poll begins still counts.
        curl_multi_wakeup(multi_);
    }

    void stop() {
        std::thread thread;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            // Moved out so that the join happens without the mutex, which run() needs in order to
            // finish.
            thread = std::move(thread_);
        }
        curl_multi_wakeup(multi_);
        if (!thread.joinable()) {
            return;
        }
        if (thread.get_id() == std::this_thread::get_id()) {
            // The last owner let go on the worker thread itself: it finishes on its own.
            thread.detach();
        } else {
            thread.join();
        }
    }

private:
    void run() {
        std::unordered_map<CURL*, std::unique_ptr<Exchange>> active;
        while (true) {
            std::vector<std::unique_ptr<Exchange>> fresh;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) {
                    break;
                }
                // Taking the whole queue at once keeps the lock short; all libcurl work happens
                // outside it.
                fresh.swap(incoming_);
            }
            for (auto& exchange : fresh) {
                start(std::move(exchange), active);
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            collectFinished(active);
            // Returns early on socket activity, a libcurl timer or a wakeup; 1000 ms is only the
            // longest wait.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }

        for (auto& [easy, exchange] : active) {
            // Each handle must leave the multi handle before clear() destroys its exchange and
            // cleans the handle up.
            curl_multi_remove_handle(multi_, easy);
            exchange->fail("cancelled: the loader was destroyed");
        }
        active.clear();
        // Catches exchanges queued after the last swap but before the stop flag was set.
        std::lock_guard lock(mutex_);
        abortAll(incoming_);
    }

    void start(std::unique_ptr<Exchange> exchange,
               std::unordered_map<CURL*, std::unique_ptr<Exchange>>& active) {
        exchange->easy = curl_easy_init();
        if (!exchange->easy) {
            exchange->fail("libcurl could not create a transfer");
            return;
        }
        // On these early returns the handle is not in the multi handle, so destroying the exchange
        // is all the clean-up needed.
        if (auto error = configure(*exchange)) {
            exchange->fail(*error);
            return;
        }
        if (const CURLMcode code = curl_multi_add_handle(multi_, exchange->easy);
            code != CURLM_OK) {
            exchange->fail(curl_multi_strerror(code));
            return;
        }
        // Read before the move, which empties the pointer it is read through.
        CURL* easy = exchange->easy;
        active.emplace(easy, std::move(exchange));
    }

    void collectFinished(std::unordered_map<CURL*, std::unique_ptr<Exchange>>& active) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            // Copied out first, because removing the handle invalidates the message.
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            const auto found = active.find(easy);
            if (found == active.end()) {
                continue;
            }
            auto exchange = std::move(found->second);
            active.erase(found);
            curl_multi_remove_handle(multi_, easy);
            finish(*exchange, result);
        }
    }

    static void finish(Exchange& exchange, CURLcode result) {
        // The exchange's own flags come before the result code, since libcurl reports these
        // deliberate stops only as general write or callback errors.
        if (exchange.responseHeaders.tooLarge()) {
            exchange.fail(headersTooLargeError());
            return;
        }
        if (exchange.bodyTooLarge) {
            // The limit is present here: the flag is set only when there is one.
            exchange.fail(bodyTooLargeError(*exchange.request.maxBodyBytes));
            return;
        }
        if (exchange.stalled) {
            exchange.fail(stalledError(exchange.request.stallTimeoutSeconds));
            return;
        }
        if (result != CURLE_OK) {
            exchange.fail(describe(result, exchange.errorBuffer));
            return;
        }
        HttpReply reply;
        long status = 0;
        curl_easy_getinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &status);
        // libcurl gives 0 when no response code arrived, and the status then stays absent.
        if (status > 0) {
            reply.status = static_cast<int>(status);
        }
        reply.headers = exchange.responseHeaders.take();
        if (!exchange.responseBody.empty()) {
            reply.body = std::move(exchange.responseBody);
        }
        exchange.deliver(std::move(reply));
    }

    static void abortAll(std::vector<std::unique_ptr<Exchange>>& exchanges) {
        for (auto& exchange : exchanges) {
            exchange->fail("cancelled: the loader was destroyed");
        }
        exchanges.clear();
    }

    // Driven by the worker thread alone while it runs; other threads only call the wakeup, which
    // libcurl permits.
    CURLM* multi_ = nullptr;
    // Guards incoming_, stopping_ and thread_.
    std::mutex mutex_;
    std::vector<std::unique_ptr<Exchange>> incoming_;
    bool stopping_ = false;
    std::thread thread_;
};

CurlHttpLoader::CurlHttpLoader(std::shared_ptr<RunLoop> loop)
    : loop_(std::move(loop)), worker_(std::make_shared<Worker>()) {}

CurlHttpLoader::~CurlHttpLoader() {
    // Waits until the worker has failed its remaining exchanges, unless this runs on the worker
    // thread. Skipping it would leave the thread running, as it holds its own reference to the
    // worker.
    worker_->stop();
}

void CurlHttpLoader::send(HttpRequest request, Completion completion) {
    // Chosen at send time. The exchange refers to the loop only weakly, so a loop given to the
    // constructor is kept alive by loop_, not by the requests.
    auto loop = loop_ ? loop_ : RunLoop::main();
    worker_->enqueue(
        std::make_unique<Exchange>(std::move(request), std::move(completion), std::move(loop)));
}

} // namespace zel::platform
