#pragma once

#include "zel/JsonValue.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/rx/ValueRelay.hpp"
#include "zel/session/ZelURLAssetState.hpp"

#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

namespace zel {

namespace platform {
class Timer;
namespace rx {
class DisposeBag;
}
} // namespace platform

class ZelPlayerConfig;
class ZelStreamUrlProvider;
class ZelStreamUrlProviderFactory;

/// The playable stream URL of one video and its validity: asks the configured stream-URL
/// provider on `refresh()`, composes the answer with the bitrate and DVR windows, and declares
/// the URL invalid 300 s after it arrived (checked once a second on the main loop).
///
/// Only http and https URLs become valid: any other answer is an error, so nothing else ever
/// reaches the media pipeline.
class ZelURLAsset : public std::enable_shared_from_this<ZelURLAsset> {
public:
    using StateRelay = platform::rx::ValueRelay<ZelURLAssetState>;

    /// How long a provided URL stays valid, and how often that is checked.
    static constexpr double validityPeriod = 300.0;
    static constexpr double validationInterval = 1.0;

    /// State `invalid`, validation timer running. The provider is the one registered under the
    /// configuration's provider name; an unknown name gives the direct provider.
    static std::shared_ptr<ZelURLAsset> create(std::shared_ptr<ZelPlayerConfig> config,
                                               const ZelStreamUrlProviderFactory& factory);
    ~ZelURLAsset();
    ZelURLAsset(const ZelURLAsset&) = delete;
    ZelURLAsset& operator=(const ZelURLAsset&) = delete;

    /// The composed URL while the state is `valid`; none otherwise.
    const std::optional<platform::Url>& streamUrl() const { return streamUrl_; }
    /// Replays the current state, then each change, on the thread that sets it. Null after
    /// `release()`.
    const std::shared_ptr<StateRelay>& state() const { return state_; }
    void setState(std::shared_ptr<StateRelay> state) { state_ = std::move(state); }

    const std::shared_ptr<ZelPlayerConfig>& config() const { return config_; }
    const std::shared_ptr<ZelStreamUrlProvider>& provider() const { return provider_; }
    const std::optional<JsonObject>& providerInputData() const { return providerInputData_; }
    /// Seconds since 1970 at which the current URL expires; the largest finite value before the
    /// first URL.
    double expirationTimeStamp() const { return expirationTimeStamp_; }
    bool hasValidationTimer() const { return validationTimer_ != nullptr; }
    /// Whether a provider request is under way.
    bool isRequesting() const;

    /// Asks the provider for a new URL: `refreshing`, then `valid` or `error` when it answers.
    /// A newer refresh supersedes an older one: only the newest answer is applied. Error 220 at
    /// once when the configuration gives the provider no input data.
    void refresh();
    /// Stops the timer and drops the state relay and a running request. Calls on a released
    /// asset do nothing.
    void release();

private:
    ZelURLAsset(std::shared_ptr<ZelPlayerConfig> config,
                std::shared_ptr<ZelStreamUrlProvider> provider,
                std::optional<JsonObject> providerInputData);

    void createValidationTimer();
    void checkValidity();
    void streamUrlProviderSuccess(const platform::Url& url);
    void streamUrlProviderError(const std::exception_ptr& error);
    void setStateValue(ZelURLAssetState state);

    std::optional<platform::Url> streamUrl_;
    std::shared_ptr<StateRelay> state_;
    const std::shared_ptr<ZelPlayerConfig> config_;
    const std::shared_ptr<ZelStreamUrlProvider> provider_;
    const std::optional<JsonObject> providerInputData_;
    std::shared_ptr<platform::Timer> validationTimer_;
    double expirationTimeStamp_ = std::numeric_limits<double>::max();
    std::unique_ptr<platform::rx::DisposeBag> disposeBag_;
    // Numbers each request; an answer applies only while its request is the newest.
    std::uint64_t requestNumber_ = 0;
    bool requesting_ = false;
    bool released_ = false;
};

} // namespace zel
