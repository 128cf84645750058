/*
 * Declares a cast connection that stands between the listener interfaces of the cast library and
 * one delegate. Library events enter through the private overrides, while a host asks for state
 * and steers the session through the public ones. Two pieces of state carry over between calls: a
 * weak reference to the context and the casting state last told to the delegate. Objects have to
 * live in a shared_ptr, because the class hands out references to itself, and the private
 * constructor makes create() the way in.
 */
#pragma once

#include "zel/platform/cast/DiscoveryManager.hpp"
#include "zel/platform/cast/RemoteMediaClient.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

#include <memory>

namespace zel::platform::cast {
// An incomplete type is enough here, since the header names the context only inside a weak_ptr;
// code that locks it and calls it needs the full definition.
class CastContext;
}

namespace zel {

/// Whether one connection has told its delegate that the receiver plays our media.
enum class CastingStates { casting, notCasting };

/// The connection over the shared context of the cast library: what casting installs as the
/// maker of `ZelChromeCastConnection` once it has started. It listens to the session manager,
/// discovery and the current cast session's media client, and turns their events into its
/// delegate's callbacks. Made with no context set up, it behaves as the base.
class ZelChromeCastLibraryConnection
    : public ZelChromeCastConnection,
      public std::enable_shared_from_this<ZelChromeCastLibraryConnection>,
      public platform::cast::SessionManagerListener,
      public platform::cast::DiscoveryManagerListener,
      public platform::cast::RemoteMediaClientListener {
public:
    // Anything that needs shared_from_this() has to wait until the new object has its shared_ptr,
    // so it belongs here and not in the constructor.
    static std::shared_ptr<ZelChromeCastLibraryConnection> create();
    ~ZelChromeCastLibraryConnection() override;

    ZelCastState castState() const override;
    std::shared_ptr<ZelChromeCastSession> currentSession() const override;
    std::optional<std::string> friendlyName() const override;
    bool isCurrentlyCasting() const override;
    void setDelegate(const std::shared_ptr<ZelChromeCastConnectionDelegate>& delegate) override;
    bool connectWith(const std::shared_ptr<const platform::cast::Device>& device) override;
    void disconnect() override;
    void disconnectAndStopCasting() override;

    // Kept per connection: two connections over the same context each have their own value, as
    // each has its own delegate to keep informed.
    CastingStates castingState() const { return castingState_; }

private:
    ZelChromeCastLibraryConnection() = default;
    // The pointer does not own the manager, which belongs to the weakly held context, so fetch it
    // for each use and do not store it.
    platform::cast::SessionManager* sessionManager() const;
    void listenTo(const std::shared_ptr<platform::cast::RemoteMediaClient>& client);
    void castingDidChange(CastingStates state);

    // Discovery.
    void discoveryManagerDidInsertDevice(const std::shared_ptr<const platform::cast::Device>&,
                                         std::size_t) override;
    void discoveryManagerDidRemoveDevice(const std::shared_ptr<const platform::cast::Device>&,
                                         std::size_t) override;
    // Sessions.
    void sessionManagerDidStartSession(platform::cast::SessionManager&,
                                       const std::shared_ptr<platform::cast::Session>&) override;
    void sessionManagerDidEndSession(platform::cast::SessionManager&,
                                     const std::shared_ptr<platform::cast::Session>&,
                                     const std::optional<platform::cast::CastError>&) override;
    // The error is a plain reference here but optional in the two end callbacks: a failed start
    // comes with a cause, an end may have none.
    void sessionManagerDidFailToStartSession(platform::cast::SessionManager&,
                                             const std::shared_ptr<platform::cast::Session>&,
                                             const platform::cast::CastError&) override;
    void
    sessionManagerDidStartCastSession(platform::cast::SessionManager&,
                                      const std::shared_ptr<platform::cast::CastSession>&) override;
    void sessionManagerDidResumeCastSession(
        platform::cast::SessionManager&,
        const std::shared_ptr<platform::cast::CastSession>&) override;
    void
    sessionManagerWillEndCastSession(platform::cast::SessionManager&,
                                     const std::shared_ptr<platform::cast::CastSession>&) override;
    // A suspended session is not over. The library may resume it and then reports that through
    // sessionManagerDidResumeCastSession.
    void sessionManagerDidSuspendCastSession(platform::cast::SessionManager&,
                                             const std::shared_ptr<platform::cast::CastSession>&,
                                             platform::cast::SuspendReason) override;
    void sessionManagerDidEndCastSession(platform::cast::SessionManager&,
                                         const std::shared_ptr<platform::cast::CastSession>&,
                                         const std::optional<platform::cast::CastError>&) override;
    // Media.
    void remoteMediaClientDidUpdateMediaStatus(
        platform::cast::RemoteMediaClient&,
        const std::optional<platform::cast::MediaStatus>& status) override;

    void castSessionStarted(const std::shared_ptr<platform::cast::CastSession>& session);
    void castSessionGone(const std::shared_ptr<platform::cast::CastSession>& session);

    // Weak, so a connection does not keep the context alive. After lock(), a context that is gone
    // and one that was never set look the same: both give null.
    std::weak_ptr<platform::cast::CastContext> context_;
    // Starting at notCasting means that a connection joining a running cast still has a change to
    // report to its delegate.
    CastingStates castingState_ = CastingStates::notCasting;
};

} // namespace zel
