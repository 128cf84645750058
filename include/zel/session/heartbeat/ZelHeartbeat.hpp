#pragma once

#include "zel/JsonValue.hpp"
#include "zel/ZelError.hpp"
#include "zel/ZelUrlRequestMethod.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/rx/Single.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zel {

namespace platform {
class Timer;
namespace rx {
class DisposeBag;
}
} // namespace platform

class ZelUrlRequest;

enum class ZelHeartbeatType {
    default_,     // initialisation request first, then validation
    validateOnly, // validation at once with the ticket given at creation
};

enum class ZelHeartbeatState { initializing, active, invalid, inactive, activeExternal };

/// Keeps a viewing session alive against the host service's backend: a ticket from the
/// initialisation request, confirmed every `validationInterval` seconds; exchanged for an
/// external session token when playback moves to a cast receiver. Runs on the main loop.
class ZelHeartbeat : public std::enable_shared_from_this<ZelHeartbeat> {
public:
    using OnInitialized = std::function<void()>;
    using OnInvalid = std::function<void(const ZelError&)>;
    using TokenCompletion =
        std::function<void(const std::optional<std::string>&, const std::optional<ZelError>&)>;

    /// Validation never runs more often than this, whatever a document asks.
    static constexpr double minimumValidationInterval = 1.0;
    static constexpr double defaultValidationInterval = 60.0;

    static std::shared_ptr<ZelHeartbeat>
    create(std::optional<ZelHeartbeatType> type, std::optional<platform::Url> initUrl,
           std::optional<platform::Url> validateUrl, bool isEnabled, double validationInterval,
           std::optional<std::string> ticket, ZelUrlRequestMethod method);

    ~ZelHeartbeat();

    ZelHeartbeatType type() const { return type_; }
    ZelHeartbeatState state() const { return state_; }
    const std::optional<platform::Url>& initUrl() const { return initUrl_; }
    const std::optional<platform::Url>& validateUrl() const { return validateUrl_; }
    bool isEnabled() const { return isEnabled_; }
    double validationInterval() const { return validationInterval_; }
    ZelUrlRequestMethod method() const { return method_; }
    const std::optional<std::string>& ticket() const { return ticket_; }

    /// JSON body of the initialisation request; set by a host only.
    const std::optional<JsonObject>& initParams() const { return initParams_; }
    void setInitParams(std::optional<JsonObject> params) { initParams_ = std::move(params); }
    /// Extra headers of every heartbeat request; set by a host only.
    const std::optional<std::map<std::string, std::string>>& requestHeaderFields() const {
        return requestHeaderFields_;
    }
    void setRequestHeaderFields(std::optional<std::map<std::string, std::string>> fields) {
        requestHeaderFields_ = std::move(fields);
    }

    void start(OnInitialized onInitialized, OnInvalid onInvalid);
    void stop();
    void resume();
    void requestExternalSessionToken(const std::optional<platform::Url>& path,
                                     TokenCompletion onCompletion);
    void reset();

    bool hasValidationTimer() const { return validationTimer_ != nullptr; }
    /// Whether a validation request is waiting for its answer (at most one is).
    bool isValidating() const { return validationInFlight_; }

private:
    ZelHeartbeat(ZelHeartbeatType type, std::optional<platform::Url> initUrl,
                 std::optional<platform::Url> validateUrl, bool isEnabled,
                 double validationInterval, std::optional<std::string> ticket,
                 ZelUrlRequestMethod method);

    void startValidationTimer();
    void stopValidationTimer();
    void validate();
    void invalidate(std::optional<ZelError> error);
    ZelUrlRequest makeRequest(const platform::Url& url, ZelErrorType errorType) const;
    /// A request whose JSON body carries the ticket (the empty text when there is none).
    ZelUrlRequest ticketRequest(const platform::Url& url, ZelErrorType errorType) const;
    platform::rx::Single<std::vector<std::uint8_t>> send(ZelUrlRequest request) const;

    ZelHeartbeatType type_;
    ZelHeartbeatState state_ = ZelHeartbeatState::inactive;
    std::unique_ptr<platform::rx::DisposeBag> disposeBag_;
    std::optional<platform::Url> initUrl_;
    std::optional<platform::Url> validateUrl_;
    bool isEnabled_;
    double validationInterval_;
    ZelUrlRequestMethod method_;
    std::optional<std::string> ticket_;
    std::optional<JsonObject> initParams_;
    std::optional<std::map<std::string, std::string>> requestHeaderFields_;
    OnInitialized onInitialized_;
    OnInvalid onInvalid_;
    std::shared_ptr<platform::Timer> validationTimer_;
    // Each stop or reset starts a new run; replies of an earlier run are not acted on.
    std::uint64_t run_ = 0;
    bool validationInFlight_ = false;
};

} // namespace zel
