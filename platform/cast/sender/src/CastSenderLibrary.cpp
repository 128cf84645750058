/*
 * Keeps the devices a sender can cast to and runs at most one session with one of them. Configured
 * entries are parsed into addresses keyed by host and port, while browsed devices arrive with
 * their own id; addressOf() looks through both when a session starts. Discovery and sessions hold
 * the library weakly and check it before use, so they can outlive it. Starting and ending a
 * session are posted to the main run loop, so a true result means the work is scheduled, and the
 * outcome follows as a notification. Events from a session reach the manager through a forwarder,
 * and those of a session that is no longer active are dropped.
 */
#include "zel/platform/cast/sender/CastSenderLibrary.hpp"

#include "AvahiBrowser.hpp"
#include "CastSenderContext.hpp"
#include "zel/platform/Log.hpp"
#include "zel/platform/RunLoop.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace zel::platform::cast::sender {

namespace {

void log(LogLevel level, const std::string& message) {
    if (auto sink = LogSink::shared())
        sink->write({"zel.platform", "cast.sender", level, message});
}

// Checks length and characters, not form. Colon and percent are let through so that an IPv6
// literal with a zone, such as fe80::1%eth0, passes once its brackets are removed.
bool validHost(std::string_view host) {
    if (host.empty() || host.size() > 253)
        return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == ':' || c == '_' || c == '%';
    });
}

} // namespace

// Accepts host, host:port or [host]:port, each with an optional ",name". "[fe80::1]:8010,Den"
// gives host fe80::1, port 8010 and name Den; "tv.local" leaves the port at the default of
// CastDeviceAddress. One bad part rejects the whole entry.
std::optional<CastDeviceAddress> parseCastDeviceAddress(std::string_view entry) {
    CastDeviceAddress address;
    // The name is cut off first, at the first comma, so colons, brackets and further commas in it
    // cannot disturb the host and port: "tv:8010,Den: left, top" is named "Den: left, top". A
    // comma with nothing after it is an error, not a missing name.
    if (const auto comma = entry.find(','); comma != std::string_view::npos) {
        auto name = entry.substr(comma + 1);
        if (name.empty() || name.size() > 256)
            return std::nullopt;
        address.name = std::string(name);
        entry = entry.substr(0, comma);
    }
    std::string_view host = entry;
    std::string_view port;
    if (!entry.empty() && entry.front() == '[') {
        const auto close = entry.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = entry.substr(1, close - 1);
        const auto rest = entry.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return std::nullopt;
            port = rest.substr(1);
            if (port.empty())
                return std::nullopt;
        }
    } else if (const auto colon = entry.rfind(':'); colon != std::string_view::npos) {
        // A bare IPv6 address has more than one colon: it needs brackets to carry a port.
        if (entry.find(':') != colon)
            return std::nullopt;
        host = entry.substr(0, colon);
        port = entry.substr(colon + 1);
        if (port.empty())
            return std::nullopt;
    }
    if (!validHost(host))
        return std::nullopt;
    address.host = std::string(host);
    if (!port.empty()) {
        unsigned value = 0;
        // from_chars stops at the first character that is not a digit, so the end pointer must be
        // compared too: "80x" parses as 80 but is rejected. A number too large for unsigned comes
        // back as an error; 0 and 65536 fail the range test.
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return std::nullopt;
        address.port = static_cast<std::uint16_t>(value);
    }
    return address;
}

// MARK: Library

std::shared_ptr<CastContext> CastSenderLibrary::makeContext(const CastOptions& options) {
    // weak_from_this() needs the library to be owned by a shared_ptr already; otherwise the
    // context gets an empty pointer and finds no library. Neither side keeps the other alive.
    auto context = std::make_shared<CastSenderContext>(options, weak_from_this());
    context_ = context;
    return context;
}

// Replaces the whole list. The result counts the entries kept, which is less than the number given
// when some are malformed or repeated.
std::size_t CastSenderLibrary::setStaticDevices(const std::vector<std::string>& entries) {
    static_.clear();
    for (const auto& entry : entries) {
        auto address = parseCastDeviceAddress(entry);
        if (!address) {
            log(LogLevel::error, "cast device entry skipped: not host:port[,name]");
            continue;
        }
        // The id is rebuilt from the parsed parts, so an entry without a port and one that spells
        // out the default port get the same id. Brackets go back around an IPv6 host because
        // fe80::1:8009 could also be read as an address with no port.
        const bool bracket = address->host.find(':') != std::string::npos;
        std::string id = (bracket ? "[" + address->host + "]" : address->host) + ":" +
                         std::to_string(address->port);
        // The last entry for an address wins and takes its place at the end: "tv:8010,Den"
        // followed by "tv:8010,Hall" leaves one device, named Hall.
        std::erase_if(static_, [&](const auto& listed) { return listed.first == id; });
        static_.emplace_back(std::move(id), std::move(*address));
    }
    if (auto context = context_.lock())
        context->senderDiscovery().staticDevicesChanged();
    return static_.size();
}

// Configured devices are searched before discovered ones, so a configured address wins if both use
// the same id. Empty means the id is unknown to both.
std::optional<CastDeviceAddress> CastSenderLibrary::addressOf(std::string_view deviceID) const {
    for (const auto& [id, address] : static_)
        if (id == deviceID)
            return address;
    if (const auto found = discovered_.find(deviceID); found != discovered_.end())
        return found->second;
    return std::nullopt;
}

// MARK: Context

CastSenderContext::CastSenderContext(const CastOptions& options,
                                     std::weak_ptr<CastSenderLibrary> library)
    : CastContext(options), sessions_(*this, library), discovery_(*this, library) {}

// MARK: Discovery

CastSenderDiscovery::CastSenderDiscovery(CastSenderContext& context,
                                         std::weak_ptr<CastSenderLibrary> library)
    : context_(context), library_(std::move(library)) {}

CastSenderDiscovery::~CastSenderDiscovery() = default;

void CastSenderDiscovery::startDiscovery() {
    if (isDiscoveryActive())
        return;
    // The flag is set before browsing starts because found() drops devices reported while
    // discovery is inactive.
    setDiscoveryActive(true);
    auto library = library_.lock();
    if (library && library->settings().multicastDiscovery && !browser_) {
        AvahiBrowser::Handlers handlers;
        handlers.found = [this](const std::string& deviceID, const std::string& name,
                                const std::string& model, const CastDeviceAddress& address) {
            found(deviceID, name, model, address);
        };
        handlers.lost = [this](const std::string& deviceID) { lost(deviceID); };
        browser_ = std::make_unique<AvahiBrowser>(std::move(handlers));
        browser_->start();
    }
    // The listed devices are there at once, but reported on the loop like found ones.
    RunLoop::main()->post([library = library_] {
        // The task captures the library weakly instead of this, and asks it for the context when
        // it runs, so it does nothing if either has gone by then. If discovery was stopped
        // meanwhile, staticDevicesChanged() returns early.
        auto lib = library.lock();
        if (auto context = lib ? lib->context() : nullptr)
            context->senderDiscovery().staticDevicesChanged();
    });
}

void CastSenderDiscovery::stopDiscovery() {
    setDiscoveryActive(false);
    browser_.reset();
}

// Brings the device list in line with the configured entries. Devices are removed only if they
// were listed here before, so those found by browsing stay. With A and B listed and the new
// configuration B and C, A is removed, B is left alone and C is added.
void CastSenderDiscovery::staticDevicesChanged() {
    auto library = library_.lock();
    if (!library || !isDiscoveryActive())
        return;
    const auto& listed = library->staticDevices();
    for (const auto& id : std::exchange(listedStatic_, {}))
        if (std::none_of(listed.begin(), listed.end(),
                         [&](const auto& entry) { return entry.first == id; }))
            removeDevice(id);
    for (const auto& [id, address] : listed) {
        listedStatic_.push_back(id);
        if (device(id))
            continue;
        auto device = std::make_shared<Device>();
        device->deviceID = id;
        device->friendlyName = address.name.value_or(id);
        device->type = DeviceType::tv;
        insertOrUpdateDevice(std::move(device));
    }
}

void CastSenderDiscovery::found(const std::string& deviceID, const std::string& name,
                                const std::string& model, const CastDeviceAddress& address) {
    auto library = library_.lock();
    if (!library || !isDiscoveryActive())
        return;
    // The address is stored before the comparison below, since a device may come back with the
    // same name and model at a new address. The list then stays unchanged, but the next session
    // uses the new address.
    library->rememberAddress(deviceID, address);
    auto device = std::make_shared<Device>();
    device->deviceID = deviceID;
    if (!name.empty())
        device->friendlyName = name;
    if (!model.empty())
        device->modelName = model;
    device->type = DeviceType::tv;
    // A repeated report that changes nothing visible must not count as a change of the device
    // list.
    if (auto existing = this->device(deviceID); existing &&
                                                existing->friendlyName == device->friendlyName &&
                                                existing->modelName == device->modelName)
        return;
    insertOrUpdateDevice(std::move(device));
}

// Unlike found(), this also works while discovery is inactive, so a device that has gone does not
// linger with its address.
void CastSenderDiscovery::lost(const std::string& deviceID) {
    if (auto library = library_.lock())
        library->forgetAddress(deviceID);
    removeDevice(deviceID);
}

void CastSenderDiscovery::deviceListDidChange() {
    context_.stateMayHaveChanged();
}

// MARK: Sessions

class CastSenderSessions::Forwarder : public CastSenderSessionEvents {
public:
    explicit Forwarder(CastSenderSessions& sessions) : sessions_(sessions) {}
    void senderSessionDidStart(const std::shared_ptr<CastSenderSession>& session) override {
        sessions_.didStart(session);
    }
    void senderSessionDidFail(const std::shared_ptr<CastSenderSession>& session,
                              const CastError& error) override {
        sessions_.didFail(session, error);
    }
    void senderSessionDidEnd(const std::shared_ptr<CastSenderSession>& session,
                             const std::optional<CastError>& error) override {
        sessions_.didEnd(session, error);
    }
    void senderSessionDeviceVolume(const std::shared_ptr<CastSenderSession>& session, float volume,
                                   bool muted) override {
        sessions_.deviceVolume(session, volume, muted);
    }

private:
    CastSenderSessions& sessions_;
};

// Sessions get the forwarder as a weak pointer. It goes away with this object, which silences
// their events and also tells posted tasks that this is no longer valid.
CastSenderSessions::CastSenderSessions(CastSenderContext& context,
                                       std::weak_ptr<CastSenderLibrary> library)
    : context_(context), library_(std::move(library)),
      forwarder_(std::make_shared<Forwarder>(*this)) {}

CastSenderSessions::~CastSenderSessions() {
    // Passing false leaves the application running on the receiver. end() reports no event, so
    // nothing calls back into the object being destroyed.
    if (active_)
        active_->end(false);
}

bool CastSenderSessions::startSession(const std::shared_ptr<const Device>& device) {
    auto library = library_.lock();
    if (!library || !device || active_ || connectionState() != ConnectionState::disconnected)
        return false;
    const auto address = library->addressOf(device->deviceID);
    if (!address || !context_.discoveryManager().device(device->deviceID))
        return false;
    auto session = std::make_shared<CastSenderSession>(
        device, *address, library->settings(), context_.options().discoveryCriteria.applicationID,
        forwarder_);
    // Taken before the task is posted, so a second startSession() in the same turn of the loop is
    // refused.
    active_ = session;
    std::weak_ptr<Forwarder> alive = forwarder_;
    RunLoop::main()->post([this, alive, session] {
        // The forwarder is tested first because active_ may be read only while this still exists.
        // The session test covers one that was replaced or ended before the task ran.
        if (!alive.lock() || active_ != session)
            return;
        notifyWillStart(session);
        session->start();
    });
    return true;
}

bool CastSenderSessions::endSessionAndStopCasting(bool stopCasting) {
    auto session = std::dynamic_pointer_cast<CastSenderSession>(currentCastSession());
    if (!session || session != active_ || ending_)
        return false;
    // Refuses a second request while the first is waiting on the loop. If the connection drops in
    // between, didEnd() clears the flag and active_, and the task below then finds nothing to do.
    ending_ = true;
    std::weak_ptr<Forwarder> alive = forwarder_;
    RunLoop::main()->post([this, alive, session, stopCasting] {
        if (!alive.lock() || active_ != session)
            return;
        notifyWillEnd(session);
        // end() reports no event of its own, so both notifications are sent from here. active_ is
        // cleared before the second one so that it no longer stands in the way of a new session.
        session->end(stopCasting);
        active_.reset();
        ending_ = false;
        notifyDidEnd(session, std::nullopt);
    });
    return true;
}

void CastSenderSessions::didStart(const std::shared_ptr<CastSenderSession>& session) {
    if (session == active_)
        notifyDidStart(session);
}

void CastSenderSessions::didFail(const std::shared_ptr<CastSenderSession>& session,
                                 const CastError& error) {
    if (session != active_)
        return;
    active_.reset();
    notifyDidFailToStart(session, error);
}

void CastSenderSessions::didEnd(const std::shared_ptr<CastSenderSession>& session,
                                const std::optional<CastError>& error) {
    if (session != active_)
        return;
    // The connection is already down here, so both notifications follow one another. The state is
    // cleared first, which also makes a second report for the same session fail the test above.
    active_.reset();
    ending_ = false;
    notifyWillEnd(session);
    notifyDidEnd(session, error);
}

void CastSenderSessions::deviceVolume(const std::shared_ptr<CastSenderSession>& session,
                                      float volume, bool muted) {
    if (session == active_)
        notifyDeviceVolume(session, volume, muted);
}

void CastSenderSessions::connectionStateDidChange() {
    context_.stateMayHaveChanged();
}

} // namespace zel::platform::cast::sender
