#pragma once

#include "zel/cast/ZelChromeCastMessageChannel.hpp"
#include "zel/core/listeners/ZelErrorListener.hpp"
#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/platform/rx/ValueRelay.hpp"

#include <cstdint>
#include <memory>

namespace zel {

/// The error listener of the cast playback channel: a cast session that fails to start or ends
/// with an error is 1200, a heartbeat message of the receiver is what the heartbeat parser makes
/// of it (1202 for an expired viewing session). It publishes on the main loop and then stops
/// listening until `setupObservers` runs again; the relay keeps the last error.
class ZelChromeCastErrorListener : public ZelErrorListener,
                                   public ZelChromecastMessageChannelObserver,
                                   public std::enable_shared_from_this<ZelChromeCastErrorListener>,
                                   public platform::cast::SessionManagerListener {
public:
    /// Listening at once.
    static std::shared_ptr<ZelChromeCastErrorListener> create();
    ~ZelChromeCastErrorListener() override;

    platform::rx::Observable<std::optional<ZelError>> errorObservable() const override {
        return errorRelay_.asObservable();
    }

    /// Listens to the heartbeat channel and to the session manager, once each.
    void setupObservers();
    void removeObservers();
    /// Between `setupObservers` and `removeObservers` (or the publishing of an error).
    bool isListening() const { return listening_; }
    /// Publishes `error` on the main loop, then stops listening. A listener that is not
    /// listening, or that its owner stops before the loop gets there, publishes nothing.
    void processError(const ZelError& error);

    const std::shared_ptr<ZelChromeCastMessageChannel>& channel() const { return channel_; }

    void messageChannelReceivedMessage(ZelChromeCastMessageChannel& channel,
                                       const std::vector<std::uint8_t>& data) override;

private:
    ZelChromeCastErrorListener();
    platform::cast::SessionManager* sessionManager() const;
    /// The library reports one failure in two forms (session and cast session); it is one
    /// error.
    void sessionFailed(const std::shared_ptr<platform::cast::Session>& session);
    void stopListening();

    void sessionManagerDidFailToStartSession(platform::cast::SessionManager&,
                                             const std::shared_ptr<platform::cast::Session>&,
                                             const platform::cast::CastError&) override;
    void
    sessionManagerDidFailToStartCastSession(platform::cast::SessionManager&,
                                            const std::shared_ptr<platform::cast::CastSession>&,
                                            const platform::cast::CastError&) override;
    void sessionManagerDidEndSession(platform::cast::SessionManager&,
                                     const std::shared_ptr<platform::cast::Session>&,
                                     const std::optional<platform::cast::CastError>&) override;
    void sessionManagerDidEndCastSession(platform::cast::SessionManager&,
                                         const std::shared_ptr<platform::cast::CastSession>&,
                                         const std::optional<platform::cast::CastError>&) override;

    platform::rx::ValueRelay<std::optional<ZelError>> errorRelay_{std::nullopt};
    const std::shared_ptr<ZelChromeCastMessageChannel> channel_;
    std::weak_ptr<platform::cast::CastContext> context_;
    std::weak_ptr<platform::cast::Session> lastFailedSession_;
    bool listening_ = false;
    /// Counts the owner's starts and stops: an error waiting for the loop is published only
    /// while the listening it was reported in goes on.
    std::uint64_t listeningPeriod_ = 0;
};

} // namespace zel
