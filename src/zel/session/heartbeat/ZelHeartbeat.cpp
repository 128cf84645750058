/*
 * Keeps a session alive against a backend: an init request obtains a ticket, and a repeating timer
 * then sends that ticket to the validation address until something stops it. Failures of either
 * step end in invalidate, which tells the owner through onInvalid_ and then resets. stop and reset
 * raise run_, and replies to validation or token requests compare the number they were sent under
 * with it, so that late ones leave the state alone. The init request is cancelled through
 * disposeBag_ instead. start comes first; stop keeps the callbacks and ticket that resume relies
 * on.
 */
#include "zel/session/heartbeat/ZelHeartbeat.hpp"

#include "zel/ZelLogger.hpp"
#include "zel/core/json/JsonRead.hpp"
#include "zel/core/json/JsonValueConversion.hpp"
#include "zel/core/request/ZelDataRequestTask.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/session/heartbeat/ZelHeartbeatResponseParser.hpp"

#include <cmath>

namespace zel {

namespace {

void logInfo(const char* message) {
    ZelLogger::sharedInstance().log(ZelLogType::info, ZelOSLog::ZelHeartbeatLog(), message);
}

/// The heartbeat speaks only HTTP: an address of another scheme (a local file, say) counts as
/// no address at all.
std::optional<platform::Url> httpOnly(const std::optional<platform::Url>& url) {
    if (!url || !url->isWebAddress())
        return std::nullopt;
    return url;
}

// Empty when the exception carries no ZelError; invalidate then reports heartbeatValidationError,
// whichever request failed.
std::optional<ZelError> heartbeatErrorOf(const std::exception_ptr& error) {
    return asZelError(error);
}

} // namespace

// A missing type becomes default_, which goes through the init request. The object must live in a
// shared_ptr because start, validate and the timer call shared_from_this.
std::shared_ptr<ZelHeartbeat> ZelHeartbeat::create(std::optional<ZelHeartbeatType> type,
                                                   std::optional<platform::Url> initUrl,
                                                   std::optional<platform::Url> validateUrl,
                                                   bool isEnabled, double validationInterval,
                                                   std::optional<std::string> ticket,
                                                   ZelUrlRequestMethod method) {
    return std::shared_ptr<ZelHeartbeat>(new ZelHeartbeat(
        type.value_or(ZelHeartbeatType::default_), std::move(initUrl), std::move(validateUrl),
        isEnabled, validationInterval, std::move(ticket), method));
}

ZelHeartbeat::ZelHeartbeat(ZelHeartbeatType type, std::optional<platform::Url> initUrl,
                           std::optional<platform::Url> validateUrl, bool isEnabled,
                           double validationInterval, std::optional<std::string> ticket,
                           ZelUrlRequestMethod method)
    : type_(type), disposeBag_(std::make_unique<platform::rx::DisposeBag>()),
      initUrl_(std::move(initUrl)), validateUrl_(std::move(validateUrl)), isEnabled_(isEnabled),
      validationInterval_(validationInterval), method_(method), ticket_(std::move(ticket)) {}

ZelHeartbeat::~ZelHeartbeat() {
    stopValidationTimer();
}

// The request's errorComposer must be a ZelHeartbeatResponseParser, as makeRequest sets it: the
// cast is unchecked. One object thus both passes the reply through and composes the error. It is
// fetched before the request is moved away.
platform::rx::Single<std::vector<std::uint8_t>> ZelHeartbeat::send(ZelUrlRequest request) const {
    auto parser = std::static_pointer_cast<ZelHeartbeatResponseParser>(request.errorComposer);
    return ZelDataRequestTask<ZelHeartbeatResponseParser>::create(std::move(request), parser)
        ->asObservable();
}

// Without a ticket the body still has the member, as {"ticket": ""}. The ticket is read when the
// request is built, so each validation sends the current one.
ZelUrlRequest ZelHeartbeat::ticketRequest(const platform::Url& url, ZelErrorType errorType) const {
    auto request = makeRequest(url, errorType);
    request.httpBody =
        std::make_shared<nlohmann::json>(nlohmann::json{{"ticket", ticket_.value_or("")}});
    return request;
}

// The error type travels inside the composer and decides what a failed reply is reported as. No
// body is set here; callers add their own.
ZelUrlRequest ZelHeartbeat::makeRequest(const platform::Url& url, ZelErrorType errorType) const {
    ZelUrlRequest request(url, method_);
    request.httpHeaderFields = requestHeaderFields_;
    request.contentType = std::vector<std::string>{"application/json"};
    request.errorComposer = std::make_shared<ZelHeartbeatResponseParser>(errorType);
    return request;
}

void ZelHeartbeat::start(OnInitialized onInitialized, OnInvalid onInvalid) {
    logInfo("Start Heartbeat Process");
    onInitialized_ = std::move(onInitialized);
    onInvalid_ = std::move(onInvalid);
    state_ = ZelHeartbeatState::initializing;

    // This type has no init request: the ticket given at construction is the one validated. The
    // state is active before the callback runs, so the callback already sees it.
    if (type_ == ZelHeartbeatType::validateOnly) {
        state_ = ZelHeartbeatState::active;
        if (onInitialized_)
            onInitialized_();
        startValidationTimer();
        return;
    }
    // A missing or non-web address fails inside this call, so onInvalid may run before start
    // returns.
    auto url = httpOnly(initUrl_);
    if (!url) {
        invalidate(error(ZelErrorType::heartbeatInvalidInitUrl));
        return;
    }
    auto request = makeRequest(*url, ZelErrorType::heartbeatInitError);
    if (initParams_)
        request.httpBody = std::make_shared<nlohmann::json>(toJson(*initParams_));
    auto self = shared_from_this();
    // Kept in the bag so that stop and reset can cancel it; this reply carries no run number to be
    // checked against.
    disposeBag_->insert(
        send(std::move(request))
            .subscribe(
                [self](const std::vector<std::uint8_t>& body) {
                    // A successful reply without a text "data" is still a failed init, since there
                    // would be no ticket to validate.
                    auto ticket = ZelHeartbeatResponseParser::dataText(body);
                    if (!ticket) {
                        self->invalidate(error(ZelErrorType::heartbeatInitError));
                        return;
                    }
                    logInfo("Heartbeat initialization successful.");
                    // Stored before the timer starts, because every validation body is built from
                    // it.
                    self->ticket_ = std::move(ticket);
                    self->state_ = ZelHeartbeatState::active;
                    if (self->onInitialized_) {
                        // Called at most once per start.
                        auto onInitialized = self->onInitialized_;
                        // Called through a copy: the callback may call reset, which clears the
                        // member while the function is still running.
                        onInitialized();
                    }
                    self->startValidationTimer();
                },
                [self](std::exception_ptr e) { self->invalidate(heartbeatErrorOf(e)); }));
}

void ZelHeartbeat::stop() {
    stopValidationTimer();
    state_ = ZelHeartbeatState::inactive;
    // A reply to a request sent before the stop would make the heartbeat active again, or
    // report a failure, behind the back of the session that stopped it. The callbacks stay for
    // a later resume.
    disposeBag_ = std::make_unique<platform::rx::DisposeBag>();
    // Must be cleared here: the pending reply belongs to the old run and will no longer clear it,
    // which would block every validation after a resume.
    validationInFlight_ = false;
    ++run_;
}

// Continues with the kept ticket and callbacks, without a new init request. States other than
// inactive and activeExternal are left as they are, so a heartbeat still initializing cannot be
// made active early.
void ZelHeartbeat::resume() {
    if (state_ != ZelHeartbeatState::inactive && state_ != ZelHeartbeatState::activeExternal)
        return;
    state_ = ZelHeartbeatState::active;
    startValidationTimer();
}

// Trades the ticket for a token. On success the heartbeat's own validation pauses in
// activeExternal until resume.
void ZelHeartbeat::requestExternalSessionToken(const std::optional<platform::Url>& path,
                                               TokenCompletion onCompletion) {
    logInfo("Request external Session token");
    auto url = httpOnly(path);
    if (!url) {
        if (onCompletion)
            onCompletion(std::nullopt, error(ZelErrorType::heartbeatExternalSessionTokenError));
        return;
    }
    auto self = shared_from_this();
    // If a stop raises run_ from 2 to 3 while the request is out, the caller still gets its token,
    // but the state stays inactive.
    const auto run = run_;
    send(ticketRequest(*url, ZelErrorType::heartbeatExternalSessionTokenError))
        .subscribe(
            [self, run, onCompletion](const std::vector<std::uint8_t>& body) {
                auto token = ZelHeartbeatResponseParser::dataText(body);
                const bool current = run == self->run_;
                if (!token) {
                    auto failure = error(ZelErrorType::heartbeatExternalSessionTokenError);
                    if (current)
                        self->invalidate(failure);
                    // The caller waits on this completion: it always hears the outcome.
                    if (onCompletion)
                        onCompletion(std::nullopt, failure);
                    return;
                }
                if (current) {
                    self->stopValidationTimer();
                    self->state_ = ZelHeartbeatState::activeExternal;
                }
                logInfo("External session token retrieved");
                if (onCompletion)
                    onCompletion(token, std::nullopt);
            },
            [onCompletion](std::exception_ptr) {
                // A failed request leaves the heartbeat running, unlike a reply without a token.
                // The caller gets a plain token error; the backend's message is not passed on.
                if (onCompletion)
                    onCompletion(std::nullopt,
                                 error(ZelErrorType::heartbeatExternalSessionTokenError));
            });
}

// Does what stop does and also forgets the callbacks, so a new start has to supply them. The
// ticket stays.
void ZelHeartbeat::reset() {
    stopValidationTimer();
    state_ = ZelHeartbeatState::inactive;
    onInitialized_ = nullptr;
    onInvalid_ = nullptr;
    disposeBag_ = std::make_unique<platform::rx::DisposeBag>();
    validationInFlight_ = false;
    ++run_;
}

// A running timer is kept, so repeated calls never stack timers.
void ZelHeartbeat::startValidationTimer() {
    if (validationTimer_)
        return;
    // The argument order matters for NaN: the comparison is false, so std::max returns its first
    // argument, the minimum. Positive infinity gets through and is replaced by the default below.
    double interval = std::max(minimumValidationInterval, validationInterval_);
    if (!std::isfinite(interval))
        interval = defaultValidationInterval;
    // The timer holds the heartbeat and the heartbeat holds the timer; stopValidationTimer breaks
    // this cycle.
    auto self = shared_from_this();
    validationTimer_ =
        platform::Timer::scheduled(interval, true, [self](platform::Timer&) { self->validate(); });
}

void ZelHeartbeat::stopValidationTimer() {
    // Moved to a local first, so the member is already empty while the timer is being invalidated.
    if (auto timer = std::move(validationTimer_))
        timer->invalidate();
    validationTimer_ = nullptr;
}

void ZelHeartbeat::validate() {
    logInfo("Validate Heartbeat.");
    auto url = httpOnly(validateUrl_);
    if (!url) {
        invalidate(error(ZelErrorType::heartbeatInvalidValidationUrl));
        return;
    }
    // A service that stalls must not collect a new request every period, each waiting out
    // its own time-out: the next one goes once the previous one has answered.
    if (validationInFlight_) {
        logInfo("Heartbeat validation still waiting for its answer.");
        return;
    }
    // Set before sending: an answer given inside subscribe clears it, and setting it afterwards
    // would leave it stuck.
    validationInFlight_ = true;
    auto self = shared_from_this();
    const auto run = run_;
    send(ticketRequest(*url, ZelErrorType::heartbeatValidationError))
        .subscribe(
            [self, run](const std::vector<std::uint8_t>&) {
                // An answer from an earlier run must not clear the flag of a validation sent
                // since. The body is not read; success of the request is enough.
                if (run == self->run_)
                    self->validationInFlight_ = false;
                logInfo("Hearbeat validation successful.");
            },
            [self, run](std::exception_ptr e) {
                if (run != self->run_)
                    return;
                self->validationInFlight_ = false;
                self->invalidate(heartbeatErrorOf(e));
            });
}

// The owner hears of the failure while the state is invalid; reset then makes it inactive.
void ZelHeartbeat::invalidate(std::optional<ZelError> failure) {
    ZelError reported = failure ? *failure : error(ZelErrorType::heartbeatValidationError);
    state_ = ZelHeartbeatState::invalid;
    if (onInvalid_) {
        // The copy outlives a reset or stop made from inside the callback.
        auto onInvalid = onInvalid_;
        onInvalid(reported);
    }
    ZelLogger::sharedInstance().log(ZelLogType::error, ZelOSLog::ZelHeartbeatLog(), "%@",
                                    reported.localizedDescription());
    reset();
}

} // namespace zel
