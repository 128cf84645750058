#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zel::platform::cast {
class CastSession;
class Session;
struct Device;
struct MediaStatus;
} // namespace zel::platform::cast

namespace zel {

/// The state of the shared cast context.
enum class ZelCastState { unaivalable, disconnected, disconnecting, connecting, connected };

/// A session of the cast library, of any kind.
using ZelChromeCastSession = platform::cast::Session;

class ZelChromeCastConnection;

/// Learns what happens to devices, sessions and casting. Held weakly by the connection; every
/// requirement has an empty default, so a delegate implements what it needs. Each call passes
/// the connection first.
class ZelChromeCastConnectionDelegate {
public:
    virtual ~ZelChromeCastConnectionDelegate() = default;
    virtual void castDeviceFound(ZelChromeCastConnection&,
                                 const std::shared_ptr<const platform::cast::Device>&) {}
    virtual void castDeviceLost(ZelChromeCastConnection&,
                                const std::shared_ptr<const platform::cast::Device>&) {}
    /// Also at once when the delegate is set while a session runs.
    virtual void sessionDidStart(ZelChromeCastConnection&,
                                 const std::shared_ptr<ZelChromeCastSession>&) {}
    /// With or without an error, and for a session that failed to start.
    virtual void sessionDidEnd(ZelChromeCastConnection&,
                               const std::shared_ptr<ZelChromeCastSession>&) {}
    /// Started or resumed.
    virtual void castSessionDidStart(ZelChromeCastConnection&,
                                     const std::shared_ptr<platform::cast::CastSession>&) {}
    virtual void castSessionWillEnd(ZelChromeCastConnection&,
                                    const std::shared_ptr<platform::cast::CastSession>&) {}
    /// Suspended or ended.
    virtual void castSessionDidEnd(ZelChromeCastConnection&,
                                   const std::shared_ptr<platform::cast::CastSession>&) {}
    /// The receiver plays media of ours; alternates strictly with `castingEnded`.
    virtual void castingStarted(ZelChromeCastConnection&) {}
    virtual void castingEnded(ZelChromeCastConnection&) {}
    virtual void chromecastConnectionDidUpdateMediaStatus(ZelChromeCastConnection&,
                                                          const platform::cast::MediaStatus&) {}
};

/// One owner's view of the shared cast state. The base is what a process without casting set
/// up sees: no session, state `unaivalable`, no device to connect to, and disconnecting does
/// nothing. Casting installs its own kind with `setMaker` when it starts.
class ZelChromeCastConnection {
public:
    using Maker = std::function<std::shared_ptr<ZelChromeCastConnection>()>;

    /// A new connection of the installed kind; the base when none is installed.
    static std::shared_ptr<ZelChromeCastConnection> make();
    /// Empty restores the base.
    static void setMaker(Maker maker);

    virtual ~ZelChromeCastConnection() = default;

    /// Computed on every read.
    virtual ZelCastState castState() const { return ZelCastState::unaivalable; }
    /// The current session of any kind; none without one.
    virtual std::shared_ptr<ZelChromeCastSession> currentSession() const { return nullptr; }
    /// The name of the current session's device; none without a session or a name.
    virtual std::optional<std::string> friendlyName() const { return std::nullopt; }
    /// Whether the receiver of the current cast session plays media of ours.
    virtual bool isCurrentlyCasting() const { return false; }

    std::shared_ptr<ZelChromeCastConnectionDelegate> delegate() const { return delegate_.lock(); }
    /// Held weakly. A new delegate learns of a current session at once (`sessionDidStart`).
    virtual void setDelegate(const std::shared_ptr<ZelChromeCastConnectionDelegate>& delegate);

    /// Asks for a session with `device`; true when the request was accepted.
    virtual bool connectWith(const std::shared_ptr<const platform::cast::Device>&) { return false; }
    /// Ends the current cast session; the receiver application keeps running. The base logs
    /// "no cast session".
    virtual void disconnect();
    /// Ends the current cast session and stops casting on the receiver. The base logs
    /// "no cast session".
    virtual void disconnectAndStopCasting();

private:
    std::weak_ptr<ZelChromeCastConnectionDelegate> delegate_;
};

} // namespace zel
