/*
 * Decides how click-through addresses leave the process and shares one opener behind a mutex. The
 * first `shared` call chooses between the desktop and the headless opener from the environment,
 * and that choice stays until `setShared` replaces it. After a null there, the next `shared` call
 * looks at the environment again.
 */
#include "zel/platform/ads/LinkOpener.hpp"

#include "zel/platform/Log.hpp"
#include "zel/platform/NotificationCenter.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <mutex>

namespace zel::platform::ads {

namespace {

class HeadlessLinkOpener final : public LinkOpener {
public:
    void open(const std::string& url) override {
        NotificationCenter::defaultCenter().post(
            {openRequestNotification, this, {{urlKey, std::any(url)}}});
    }
};

class DesktopLinkOpener final : public LinkOpener {
public:
    void open(const std::string& url) override {
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error))
            return;
        // GLib may leave the error unset, hence the fallback text. The message is copied because
        // the next line frees the error that owns it.
        const std::string why = error ? error->message : "no handler";
        g_clear_error(&error);
        // The address itself may carry the viewer's or the campaign's details: not logged.
        LogSink::shared()->write(LogEntry{"zel.platform.ads", "click", LogLevel::error,
                                          "the click-through could not be opened: " + why});
    }
};

bool desktopSession() {
    // An empty variable counts as unset: with `WAYLAND_DISPLAY` empty and `DISPLAY` at ":0", the
    // first is passed over and the second gives true.
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = std::getenv(variable); value && *value)
            return true;
    return false;
}

std::mutex openerMutex;
std::shared_ptr<LinkOpener> installedOpener;

} // namespace

std::shared_ptr<LinkOpener> LinkOpener::headless() {
    return std::make_shared<HeadlessLinkOpener>();
}

std::shared_ptr<LinkOpener> LinkOpener::shared() {
    std::lock_guard lock(openerMutex);
    // Runs under the lock, so two first callers cannot each create an opener. `headless` may be
    // called here because it does not take this non-recursive mutex.
    if (!installedOpener)
        installedOpener = desktopSession()
                              ? std::shared_ptr<LinkOpener>(std::make_shared<DesktopLinkOpener>())
                              : headless();
    return installedOpener;
}

void LinkOpener::setShared(std::shared_ptr<LinkOpener> opener) {
    std::lock_guard lock(openerMutex);
    installedOpener = std::move(opener);
}

} // namespace zel::platform::ads
