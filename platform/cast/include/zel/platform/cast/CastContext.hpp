#pragma once

#include "zel/platform/cast/CastTypes.hpp"
#include "zel/platform/cast/WeakListeners.hpp"

#include <memory>
#include <string>

namespace zel::platform::cast {

class DiscoveryManager;
class ImagePicker;
class SessionManager;

/// Which receivers discovery looks for.
struct DiscoveryCriteria {
    std::string applicationID;
};

struct CastOptions {
    DiscoveryCriteria discoveryCriteria;
    /// The phone's volume buttons set the receiver device's volume while a session runs.
    bool physicalVolumeButtonsWillControlDeviceVolume = false;
};

class CastContext;

/// Held weakly by the context.
class CastContextListener {
public:
    virtual ~CastContextListener() = default;
    virtual void castContextDidChangeCastState(CastContext&, CastState) {}
};

/// The cast library of the process, set up once with the receiver application to look for.
/// Everything it reports arrives on the main loop.
class CastContext {
public:
    virtual ~CastContext();

    /// Sets the shared context up on the installed library. False when no library is
    /// installed or the shared context is already set up (it exists once per library).
    static bool setSharedInstance(const CastOptions& options);
    static bool isSharedInstanceInitialized();
    /// Null before `setSharedInstance`.
    static std::shared_ptr<CastContext> sharedInstance();

    const CastOptions& options() const { return options_; }
    /// No devices while discovery has found none and no session is starting or running;
    /// otherwise the session manager's state.
    virtual CastState castState() const;
    virtual SessionManager& sessionManager() = 0;
    virtual DiscoveryManager& discoveryManager() = 0;
    const SessionManager& sessionManager() const {
        return const_cast<CastContext*>(this)->sessionManager();
    }
    const DiscoveryManager& discoveryManager() const {
        return const_cast<CastContext*>(this)->discoveryManager();
    }

    /// The library's first-image picker unless another is set; null for none.
    std::shared_ptr<ImagePicker> imagePicker() const { return imagePicker_; }
    void setImagePicker(std::shared_ptr<ImagePicker> picker) { imagePicker_ = std::move(picker); }

    void addListener(const std::shared_ptr<CastContextListener>& listener) {
        listeners_.add(listener);
    }
    void removeListener(const CastContextListener* listener) { listeners_.remove(listener); }

protected:
    explicit CastContext(CastOptions options);
    /// For the library, after anything that may change the cast state: listeners hear of a
    /// change once.
    void castStateMayHaveChanged();

private:
    CastOptions options_;
    std::shared_ptr<ImagePicker> imagePicker_;
    CastState lastState_ = CastState::noDevicesAvailable;
    WeakListeners<CastContextListener> listeners_;
};

/// One implementation of the cast library: simulated receivers in tests, the network sender
/// for real use. The host installs one or none (casting stays off); this library picks none
/// itself.
class CastLibrary {
public:
    virtual ~CastLibrary();
    virtual std::shared_ptr<CastContext> makeContext(const CastOptions& options) = 0;

    /// The library installed. Throws `std::logic_error` while none is (hosts install it with the
    /// other platform services, `zel::ZelPlatformServices::install`); `CastContext::
    /// setSharedInstance` answers false instead, so that casting stays off.
    static std::shared_ptr<CastLibrary> shared();
    /// Installs `library`; the shared context of the library installed before goes with it.
    static void setShared(std::shared_ptr<CastLibrary> library);
};

} // namespace zel::platform::cast
