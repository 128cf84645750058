#pragma once

#include <functional>
#include <memory>

namespace zel {

/// The state of the shared cast context.
enum class ZelCastState { unaivalable, disconnected, disconnecting, connecting, connected };

/// A session with a cast receiver; what it holds belongs to the casting code.
class ZelChromeCastSession {
public:
    virtual ~ZelChromeCastSession() = default;
};

class ZelChromeCastConnection;

/// Learns when a cast session starts or ends. Held weakly by the connection.
class ZelChromeCastConnectionDelegate {
public:
    virtual ~ZelChromeCastConnectionDelegate() = default;
    virtual void sessionDidStart(ZelChromeCastConnection& connection,
                                 const std::shared_ptr<ZelChromeCastSession>& session) = 0;
    /// With or without an error.
    virtual void sessionDidEnd(ZelChromeCastConnection& connection,
                               const std::shared_ptr<ZelChromeCastSession>& session) = 0;
};

/// One owner's view of the shared cast state. The base is what a process without casting set
/// up sees: no cast session, state `unaivalable`, and disconnecting does nothing. Casting
/// installs its own kind with `setMaker`.
class ZelChromeCastConnection {
public:
    using Maker = std::function<std::shared_ptr<ZelChromeCastConnection>()>;

    /// A new connection of the installed kind; the base when none is installed.
    static std::shared_ptr<ZelChromeCastConnection> make();
    /// Empty restores the base.
    static void setMaker(Maker maker);

    virtual ~ZelChromeCastConnection() = default;

    virtual ZelCastState castState() const { return ZelCastState::unaivalable; }
    /// The current cast session; none without one.
    virtual std::shared_ptr<ZelChromeCastSession> currentSession() const { return nullptr; }

    std::shared_ptr<ZelChromeCastConnectionDelegate> delegate() const { return delegate_.lock(); }
    /// Held weakly. A new delegate learns of a current cast session at once.
    void setDelegate(const std::shared_ptr<ZelChromeCastConnectionDelegate>& delegate);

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
