#pragma once

#include "CastSenderSession.hpp"
#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/cast/DiscoveryManager.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/platform/cast/sender/CastSenderLibrary.hpp"

#include <memory>

namespace zel::platform::cast::sender {

class CastSenderContext;
class AvahiBrowser;

class CastSenderDiscovery : public DiscoveryManager {
public:
    CastSenderDiscovery(CastSenderContext& context, std::weak_ptr<CastSenderLibrary> library);
    ~CastSenderDiscovery() override;

    void startDiscovery() override;
    void stopDiscovery() override;
    /// The static list changed: devices it no longer has go, new ones come.
    void staticDevicesChanged();
    void found(const std::string& deviceID, const std::string& name, const std::string& model,
               const CastDeviceAddress& address);
    void lost(const std::string& deviceID);

protected:
    void deviceListDidChange() override;

private:
    CastSenderContext& context_;
    std::weak_ptr<CastSenderLibrary> library_;
    std::vector<std::string> listedStatic_;
    std::unique_ptr<AvahiBrowser> browser_;
};

/// Starts and ends sessions; the sessions report back through the events interface, which a
/// small forwarder holds so that a session never keeps the context alive.
class CastSenderSessions : public SessionManager {
public:
    CastSenderSessions(CastSenderContext& context, std::weak_ptr<CastSenderLibrary> library);
    ~CastSenderSessions() override;

    bool startSession(const std::shared_ptr<const Device>& device) override;
    bool endSessionAndStopCasting(bool stopCasting) override;

    void didStart(const std::shared_ptr<CastSenderSession>& session);
    void didFail(const std::shared_ptr<CastSenderSession>& session, const CastError& error);
    void didEnd(const std::shared_ptr<CastSenderSession>& session,
                const std::optional<CastError>& error);
    void deviceVolume(const std::shared_ptr<CastSenderSession>& session, float volume, bool muted);

protected:
    void connectionStateDidChange() override;

private:
    class Forwarder;
    CastSenderContext& context_;
    std::weak_ptr<CastSenderLibrary> library_;
    std::shared_ptr<Forwarder> forwarder_;
    /// The session being formed or running, until its end has been told.
    std::shared_ptr<CastSenderSession> active_;
    bool ending_ = false;
};

class CastSenderContext : public CastContext {
public:
    CastSenderContext(const CastOptions& options, std::weak_ptr<CastSenderLibrary> library);
    SessionManager& sessionManager() override { return sessions_; }
    DiscoveryManager& discoveryManager() override { return discovery_; }
    CastSenderDiscovery& senderDiscovery() { return discovery_; }
    void stateMayHaveChanged() { castStateMayHaveChanged(); }

private:
    CastSenderSessions sessions_;
    CastSenderDiscovery discovery_;
};

} // namespace zel::platform::cast::sender
