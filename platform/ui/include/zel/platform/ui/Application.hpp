#pragma once

#include "zel/platform/ui/Geometry.hpp"
#include "zel/platform/ui/Orientation.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace zel::platform::ui {

class Application;
class View;
class Window;

enum class ApplicationState { active = 0, inactive = 1, background = 2 };

/// What the host's application delegate may answer; no answer means the declared orientations.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual std::optional<unsigned> applicationSupportedInterfaceOrientationsForWindow(Application&,
                                                                                       Window*) {
        return std::nullopt;
    }
};

/// The running application: its state and notifications, its windows and the key window, the
/// status-bar orientation, and the decision whether the interface follows the device.
///
/// Rotation: when the device turns to a portrait or landscape position other than the
/// status-bar orientation, the deciding window is the window of the highest level that has a
/// root view controller, the later created one among equal levels, whether it is shown or not
/// (a mode's own window is hidden while it waits for the turn that shows it). The interface
/// rotates when that controller's `shouldAutorotate` is true and both its supported orientations
/// and the application's orientations for that window hold the new one. Then the status-bar
/// orientation changes, windows that filled the screen get the turned screen bounds (except a
/// window whose root controller, or the application's orientations for it, refuse the new
/// orientation: the platform keeps that one in the orientation it had, so a portrait-only host
/// stays portrait-shaped under a player turned by a transform), and
/// `viewWillTransition` runs on the controller and the controllers it presents, with one
/// coordinator whose completions run `rotationDuration` later on the loop clock.
class Application {
public:
    static Application& shared();

    static constexpr const char* didBecomeActiveNotification = "ApplicationDidBecomeActive";
    static constexpr const char* willResignActiveNotification = "ApplicationWillResignActive";
    static constexpr const char* didEnterBackgroundNotification = "ApplicationDidEnterBackground";
    static constexpr const char* willEnterForegroundNotification = "ApplicationWillEnterForeground";
    static constexpr const char* didChangeStatusBarOrientationNotification =
        "ApplicationDidChangeStatusBarOrientation";

    ApplicationState state() const { return state_; }
    /// Moves to `state` through the platform's steps, posting each step's notification on the
    /// default centre (background to active: will enter foreground, did become active).
    void setState(ApplicationState state);

    InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }

    std::shared_ptr<Window> keyWindow() const;
    /// Every live window, lowest level first, in their order on screen.
    std::vector<std::shared_ptr<Window>> windows() const;

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    /// The orientations the application declares; by default all but upside down on a phone
    /// and all on a tablet.
    std::optional<unsigned> declaredInterfaceOrientations;
    unsigned supportedInterfaceOrientationsForWindow(Window* window);

    /// How long the interface takes to turn.
    double rotationDuration = 0.3;
    /// Asks the deciding controller again, as after a change of its answers.
    void attemptRotationToDeviceOrientation();
    /// The window whose root controller decides rotations (see above); null when none has one.
    std::shared_ptr<Window> rotationDecidingWindow() const;

    /// The view a touch at `screenPoint` lands on: the shown windows are asked from the top
    /// down, and the first that answers a view takes it. `window` receives that window.
    std::shared_ptr<View> hitTest(Point screenPoint, std::shared_ptr<Window>* window = nullptr);

    /// Active, portrait, no delegate, no key window; also resets the device and the screen.
    void reset();

private:
    friend class Window;
    Application() = default;
    void registerWindow(Window* window);
    void unregisterWindow(Window* window);
    void makeKey(Window* window);
    void resignKey(Window* window);
    std::uint64_t nextWindowOrder() { return ++windowOrder_; }
    void post(const char* name);
    /// Whether a window that filled the screen takes the interface's new orientation.
    bool followsInterface(Window& window, InterfaceOrientation orientation);

    ApplicationState state_ = ApplicationState::active;
    InterfaceOrientation statusBarOrientation_ = InterfaceOrientation::portrait;
    std::vector<Window*> windows_;
    Window* key_ = nullptr;
    std::weak_ptr<ApplicationDelegate> delegate_;
    std::uint64_t windowOrder_ = 0;
};

} // namespace zel::platform::ui
