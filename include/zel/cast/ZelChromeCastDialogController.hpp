#pragma once

#include "zel/cast/ZelChromeCastDeviceListener.hpp"
#include "zel/cast/ZelChromeCastDialogProtocol.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

#include <memory>

namespace zel {

class ZelPlayerControlBinding;

/// The modal cast dialog a cast button presents: a view controller that lists the devices,
/// connects to the one picked, and while connected shows what the receiver plays. The cast
/// button makes it through the maker its owner chose, then hands it a control binding to a
/// cast playback channel of its own, and a connection and a device listener whose delegate it
/// is. It closes by dismissing itself.
///
/// The defaults: a session that starts or ends and every media status refresh the whole view,
/// a cast session that starts or ends refreshes what the receiver plays, a new device list
/// reloads the devices; the other connection events do nothing.
class ZelChromeCastDialogController : public platform::ui::ViewController,
                                      public ZelChromeCastConnectionDelegate,
                                      public ZelChromeCastDeviceListenerDelegate,
                                      public ZelChromeCastDialogProtocol {
public:
    virtual std::shared_ptr<ZelPlayerControlBinding> binding() const = 0;
    virtual void setBinding(std::shared_ptr<ZelPlayerControlBinding> binding) = 0;
    virtual std::shared_ptr<ZelChromeCastConnection> connection() const = 0;
    virtual void setConnection(std::shared_ptr<ZelChromeCastConnection> connection) = 0;
    virtual std::shared_ptr<ZelChromeCastDeviceListener> deviceListener() const = 0;
    virtual void setDeviceListener(std::shared_ptr<ZelChromeCastDeviceListener> listener) = 0;
    /// Brings what the receiver plays up to date.
    virtual void reloadVideo() = 0;

    void sessionDidStart(ZelChromeCastConnection&,
                         const std::shared_ptr<ZelChromeCastSession>&) override {
        reloadView();
    }
    void sessionDidEnd(ZelChromeCastConnection&,
                       const std::shared_ptr<ZelChromeCastSession>&) override {
        reloadView();
    }
    void castSessionDidStart(ZelChromeCastConnection&,
                             const std::shared_ptr<platform::cast::CastSession>&) override {
        reloadVideo();
    }
    void castSessionDidEnd(ZelChromeCastConnection&,
                           const std::shared_ptr<platform::cast::CastSession>&) override {
        reloadVideo();
    }
    void chromecastConnectionDidUpdateMediaStatus(ZelChromeCastConnection&,
                                                  const platform::cast::MediaStatus&) override {
        reloadView();
    }
    void deviceListenerDidUpdateDeviceList(ZelChromeCastDeviceListener&, std::int64_t) override {
        reloadDevices();
    }

protected:
    ZelChromeCastDialogController() = default;
};

} // namespace zel
