#pragma once

#include "zel/cast/ZelChromeCastExpandedController.hpp"
#include "zel/cast/ZelChromeCastMiniController.hpp"
#include "zel/cast/ZelChromeCastWidgetSettings.hpp"
#include "zel/config/ZelPlayerColors.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace zel {

class ZelPlayerControlBinding;

/// Told around every show and hide of the widget controller's two controllers. Every
/// requirement has an empty default.
class ZelChromeCastWidgetControllerDelegate {
public:
    virtual ~ZelChromeCastWidgetControllerDelegate() = default;
    virtual void willShowMiniController() {}
    virtual void didShowMiniController() {}
    virtual void willHideMiniController() {}
    virtual void didHideMiniController() {}
    virtual void willShowExpandedController() {}
    virtual void didShowExpandedController() {}
    virtual void willHideExpandedController() {}
    virtual void didHideExpandedController() {}
};

/// Shows a host's cast controllers outside any player: the mini controller while a cast plays,
/// the expanded controller when the viewer taps it, the mini controller again when the
/// expanded one is closed, and nothing once casting ends. The controllers it shows are bound
/// to a binding of its own on a cast playback channel of its own, so they control and mirror
/// whatever the receiver plays.
///
/// The host keeps the widget controller: its connection holds it weakly. Destroying it hides
/// what it shows (without telling the delegate) and gives a pushed-up content view its height
/// back. Main loop only.
class ZelChromeCastWidgetController
    : public ZelChromeCastConnectionDelegate,
      public ZelChromeCastMiniControllerDelegate,
      public ZelChromeCastExpandedControllerDelegate,
      public std::enable_shared_from_this<ZelChromeCastWidgetController> {
public:
    using MiniControllerType = std::function<std::shared_ptr<ZelChromeCastMiniController>()>;
    using ExpandedControllerType =
        std::function<std::shared_ptr<ZelChromeCastExpandedController>()>;

    static std::shared_ptr<ZelChromeCastWidgetController>
    create(std::shared_ptr<ZelChromeCastWidgetSettings> settings);
    ~ZelChromeCastWidgetController() override;
    ZelChromeCastWidgetController(const ZelChromeCastWidgetController&) = delete;
    ZelChromeCastWidgetController& operator=(const ZelChromeCastWidgetController&) = delete;

    const std::optional<ZelPlayerColors>& colors() const { return colors_; }
    /// Recolours the controls bound now and colours those bound later.
    virtual void setColors(std::optional<ZelPlayerColors> colors);
    std::shared_ptr<ZelChromeCastWidgetControllerDelegate> delegate() const { return delegate_; }
    /// Held strongly until replaced.
    virtual void setDelegate(std::shared_ptr<ZelChromeCastWidgetControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    ZelChromeCastWidgetState widgetState() const { return widgetState_; }
    const std::shared_ptr<ZelChromeCastWidgetSettings>& settings() const { return settings_; }
    /// A controller on screen is placed again as the new settings say.
    virtual void setSettings(std::shared_ptr<ZelChromeCastWidgetSettings> settings);
    const MiniControllerType& miniController() const { return miniController_; }
    /// A mini controller on screen is replaced by one of the new type.
    virtual void setMiniController(MiniControllerType type);
    template <class T> void setMiniController() {
        setMiniController([] { return T::create(); });
    }
    const ExpandedControllerType& expandedController() const { return expandedController_; }
    /// An expanded controller on screen is replaced by one of the new type.
    virtual void setExpandedController(ExpandedControllerType type);
    template <class T> void setExpandedController() {
        setExpandedController([] { return T::create(); });
    }

    // The connection's events.
    void castingStarted(ZelChromeCastConnection&) override;
    void castingEnded(ZelChromeCastConnection&) override;
    // The controllers' events.
    void miniControllerWasClicked() override;
    void closeButtonWasClicked() override;

    /// The binding handed to the controllers it shows (for hosts' own controllers).
    const std::shared_ptr<ZelPlayerControlBinding>& binding() const { return binding_; }
    /// The instances on screen, if any.
    const std::shared_ptr<ZelChromeCastMiniController>& miniControllerInstance() const {
        return miniControllerInstance_;
    }
    const std::shared_ptr<ZelChromeCastExpandedController>& expandedControllerInstance() const {
        return expandedControllerInstance_;
    }

protected:
    explicit ZelChromeCastWidgetController(std::shared_ptr<ZelChromeCastWidgetSettings> settings);

private:
    void setupBinding();
    void showMiniController();
    void hideMiniController(bool tellDelegate = true);
    void showExpandedController();
    void hideExpandedController(bool tellDelegate = true);
    /// The shared rotation rule's expanded-controller flag is held by every widget controller
    /// whose expanded controller is on screen, and cleared when the last of them lets go.
    void holdExpandedRotation();
    void releaseExpandedRotation();

    const std::shared_ptr<ZelPlayerControlBinding> binding_;
    const std::shared_ptr<ZelChromeCastConnection> connection_;
    std::optional<ZelPlayerColors> colors_;
    std::shared_ptr<ZelChromeCastWidgetControllerDelegate> delegate_;
    ZelChromeCastWidgetState widgetState_ = ZelChromeCastWidgetState::hidden;
    std::shared_ptr<ZelChromeCastWidgetSettings> settings_;
    MiniControllerType miniController_;
    std::shared_ptr<ZelChromeCastMiniController> miniControllerInstance_;
    ExpandedControllerType expandedController_;
    std::shared_ptr<ZelChromeCastExpandedController> expandedControllerInstance_;
    // The content view a push-up shortened and by how much, so that the undo gives back
    // exactly that height whatever the instance reports by then.
    std::weak_ptr<platform::ui::View> pushedUpContentView_;
    double pushedUpHeight_ = 0;
    bool holdsExpandedRotation_ = false;
};

} // namespace zel
