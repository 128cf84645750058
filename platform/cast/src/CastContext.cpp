/*
 * Keeps the process-wide cast library and the one context made from it, both guarded by a single
 * mutex. A library must be installed with setShared() before setSharedInstance() can create the
 * context. The context derives its cast state from the session and discovery managers and tells
 * listeners only when the result differs from the last one reported.
 */
#include "zel/platform/cast/CastContext.hpp"

#include "zel/platform/cast/DiscoveryManager.hpp"
#include "zel/platform/cast/ImagePicker.hpp"
#include "zel/platform/cast/SessionManager.hpp"

#include <mutex>
#include <stdexcept>
#include <utility>

namespace zel::platform::cast {

namespace {

struct Shared {
    std::mutex mutex;
    std::shared_ptr<CastLibrary> library;
    std::shared_ptr<CastContext> context;
};

Shared& registry() {
    static Shared instance;
    return instance;
}

} // namespace

CastContext::CastContext(CastOptions options)
    : options_(std::move(options)), imagePicker_(std::make_shared<FirstImagePicker>()) {}

CastContext::~CastContext() = default;

bool CastContext::setSharedInstance(const CastOptions& options) {
    std::shared_ptr<CastLibrary> library;
    {
        std::lock_guard lock(registry().mutex);
        // The first context wins: a second call returns false and its options are ignored.
        if (registry().context || !registry().library)
            return false;
        library = registry().library;
    }
    // Made outside the lock: a library may ask for the shared context while it sets up.
    auto context = library->makeContext(options);
    if (!context)
        return false;
    std::lock_guard lock(registry().mutex);
    // The lock was released meanwhile, so another thread may have set a context or swapped the
    // library. A context from a replaced library must not be stored.
    if (registry().context || registry().library != library)
        return false;
    registry().context = std::move(context);
    return true;
}

bool CastContext::isSharedInstanceInitialized() {
    std::lock_guard lock(registry().mutex);
    return registry().context != nullptr;
}

std::shared_ptr<CastContext> CastContext::sharedInstance() {
    std::lock_guard lock(registry().mutex);
    return registry().context;
}

CastState CastContext::castState() const {
    switch (sessionManager().connectionState()) {
    case ConnectionState::connected:
    case ConnectionState::disconnecting: // the session runs until it has ended
        return CastState::connected;
    case ConnectionState::connecting:
        return CastState::connecting;
    case ConnectionState::disconnected:
        break;
    }
    // The device count matters only without a session: with no session, zero devices give
    // noDevicesAvailable and two give notConnected.
    return discoveryManager().deviceCount() == 0 ? CastState::noDevicesAvailable
                                                 : CastState::notConnected;
}

void CastContext::castStateMayHaveChanged() {
    const auto state = castState();
    if (state == lastState_)
        return;
    // Stored before notifying, so a listener that triggers this check again does not cause a
    // repeat for the same state.
    lastState_ = state;
    listeners_.notify(
        [&](CastContextListener& l) { l.castContextDidChangeCastState(*this, state); });
}

CastLibrary::~CastLibrary() = default;

std::shared_ptr<CastLibrary> CastLibrary::shared() {
    std::lock_guard lock(registry().mutex);
    if (!registry().library)
        throw std::logic_error("no cast library installed: see zel::ZelPlatformServices::install");
    return registry().library;
}

void CastLibrary::setShared(std::shared_ptr<CastLibrary> library) {
    std::shared_ptr<CastLibrary> oldLibrary;
    std::shared_ptr<CastContext> oldContext;
    {
        std::lock_guard lock(registry().mutex);
        oldLibrary = std::exchange(registry().library, std::move(library));
        // The context was made by the old library, so it goes too, and setSharedInstance() can
        // then succeed again.
        oldContext = std::move(registry().context);
    }
    // Released outside the lock: their destructors may reach back here.
}

} // namespace zel::platform::cast
