#pragma once

#include "zel/cast/ZelChromeCastDeviceListener.hpp"
#include "zel/cast/ZelChromeCastDialogProtocol.hpp"
#include "zel/layers/ZelLayerType.hpp"
#include "zel/layers/ZelPlayerLayer.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

#include <functional>
#include <memory>

namespace zel {

/// A cast dialog shown inside the player, as a layer of its stack: a control layer binds its
/// cast button together with one (`ZelPlayerControlBinding::bindChromeCastButton`), and each
/// tap of the button puts the view into the player's layers. The binding gives the view its
/// connection and device listener, with the view as their delegate, and arms `dismiss` at each
/// tap; the view calls `dismiss` once when it is done, and then clears it.
///
/// The defaults: a new device list reloads the devices, a session that starts or ends reloads
/// the whole view; the other connection events do nothing.
class ZelChromeCastDialogView : public ZelChromeCastConnectionDelegate,
                                public ZelChromeCastDeviceListenerDelegate,
                                public ZelChromeCastDialogProtocol,
                                public ZelPlayerLayer {
public:
    /// Takes the view to remove, its layer type and whether to animate.
    using DismissAction = std::function<void(const std::shared_ptr<platform::ui::View>& view,
                                             ZelLayerType type, bool animated)>;

    virtual std::shared_ptr<ZelChromeCastConnection> connection() const = 0;
    /// Only stores the connection; its delegate is the owner's to set.
    virtual void setConnection(std::shared_ptr<ZelChromeCastConnection> connection) = 0;
    virtual std::shared_ptr<ZelChromeCastDeviceListener> deviceListener() const = 0;
    /// Only stores the listener; its delegate is the owner's to set.
    virtual void setDeviceListener(std::shared_ptr<ZelChromeCastDeviceListener> listener) = 0;
    virtual DismissAction dismiss() const = 0;
    virtual void setDismiss(DismissAction dismiss) = 0;

    void deviceListenerDidUpdateDeviceList(ZelChromeCastDeviceListener&, std::int64_t) override {
        reloadDevices();
    }
    void sessionDidStart(ZelChromeCastConnection&,
                         const std::shared_ptr<ZelChromeCastSession>&) override {
        reloadView();
    }
    void sessionDidEnd(ZelChromeCastConnection&,
                       const std::shared_ptr<ZelChromeCastSession>&) override {
        reloadView();
    }
};

} // namespace zel
