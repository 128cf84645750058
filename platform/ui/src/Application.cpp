/*
 * Holds the application-wide state of the UI: the life-cycle state, the registered windows, the
 * key window and the status-bar orientation. Windows are kept as raw pointers, so each must
 * unregister before it is destroyed; callers receive shared pointers instead. A change of state is
 * announced through the default notification centre. A rotation is decided by one window's root
 * controller, then applied to the full-screen windows and passed down that controller's chain of
 * presented controllers.
 */
#include "zel/platform/ui/Application.hpp"

#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"

#include <algorithm>

namespace zel::platform::ui {

namespace {

// Higher level first, then the window shown or made last.
bool above(const Window* a, const Window* b) {
    if (a->windowLevel() != b->windowLevel())
        return a->windowLevel() > b->windowLevel();
    return a->orderOnScreen() > b->orderOnScreen();
}

std::shared_ptr<Window> lock(Window* w) {
    // Null once the window's last owner is gone, so callers drop a window that is still registered
    // while it is being destroyed.
    auto item = w->weak_from_this().lock();
    return item ? std::static_pointer_cast<Window>(item) : nullptr;
}

} // namespace

Application& Application::shared() {
    static Application application;
    return application;
}

void Application::post(const char* name) {
    NotificationCenter::defaultCenter().post({name, this, {}});
}

void Application::setState(ApplicationState state) {
    using S = ApplicationState;
    // Walks one step at a time so that no intermediate notification is skipped: active to
    // background posts willResignActive, then didEnterBackground. The state changes before each
    // post, so observers read the new one.
    while (state_ != state) {
        switch (state_) {
        case S::active:
            state_ = S::inactive;
            post(willResignActiveNotification);
            break;
        case S::inactive:
            if (state == S::active) {
                state_ = S::active;
                post(didBecomeActiveNotification);
            } else {
                // The loop has ruled out inactive as the target, so only background is left here.
                state_ = S::background;
                post(didEnterBackgroundNotification);
            }
            break;
        case S::background:
            state_ = S::inactive;
            post(willEnterForegroundNotification);
            break;
        }
    }
}

void Application::registerWindow(Window* window) {
    windows_.push_back(window);
}

void Application::unregisterWindow(Window* window) {
    std::erase(windows_, window);
    // Clearing the key window here keeps keyWindow() from following a pointer to a destroyed
    // window.
    if (key_ == window)
        key_ = nullptr;
}

void Application::makeKey(Window* window) {
    key_ = window;
}

void Application::resignKey(Window* window) {
    if (key_ == window)
        key_ = nullptr;
}

std::shared_ptr<Window> Application::keyWindow() const {
    return key_ ? lock(key_) : nullptr;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    auto sorted = windows_;
    // The swapped arguments sort back to front: a window at level 0 comes before one at 1000.
    // hitTest relies on this and walks the list from its end.
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return above(b, a); });
    std::vector<std::shared_ptr<Window>> out;
    for (auto* w : sorted)
        if (auto shared = lock(w))
            out.push_back(shared);
    return out;
}

unsigned Application::supportedInterfaceOrientationsForWindow(Window* window) {
    // The delegate's answer wins, then the declared mask, then the default for the device; an
    // empty delegate answer falls through.
    if (auto d = delegate())
        if (auto answer = d->applicationSupportedInterfaceOrientationsForWindow(*this, window))
            return *answer;
    if (declaredInterfaceOrientations)
        return *declaredInterfaceOrientations;
    return Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad ? maskAll
                                                                             : maskAllButUpsideDown;
}

std::shared_ptr<Window> Application::rotationDecidingWindow() const {
    std::shared_ptr<Window> best;
    for (auto* w : windows_) {
        auto shared = lock(w);
        if (!shared || !shared->rootViewController())
            continue;
        // Ties go to the window created last, not the one shown last, so raising a window within
        // its level does not change who decides.
        if (!best || w->windowLevel() > best->windowLevel() ||
            (w->windowLevel() == best->windowLevel() && w->creationOrder() > best->creationOrder()))
            best = shared;
    }
    return best;
}

bool Application::followsInterface(Window& window, InterfaceOrientation orientation) {
    auto root = window.rootViewController();
    // A window without a root controller follows every rotation; otherwise both the controller's
    // mask and the application's mask must hold the orientation.
    return !root || (maskIncludes(root->supportedInterfaceOrientations(), orientation) &&
                     maskIncludes(supportedInterfaceOrientationsForWindow(&window), orientation));
}

void Application::attemptRotationToDeviceOrientation() {
    auto target = interfaceOrientationFor(Device::current().orientation());
    if (!target || *target == statusBarOrientation_)
        return;
    auto window = rotationDecidingWindow();
    auto controller = window ? window->rootViewController() : nullptr;
    if (!controller || !controller->shouldAutorotate() ||
        !maskIncludes(controller->supportedInterfaceOrientations(), *target) ||
        !maskIncludes(supportedInterfaceOrientationsForWindow(window.get()), *target))
        return;

    // The bounds are read on both sides of the orientation change. Only a window whose frame
    // equals the old bounds exactly counts as full-screen and is resized; others keep their frame.
    Rect before = Screen::bounds();
    statusBarOrientation_ = *target;
    Rect after = Screen::bounds();
    for (const auto& w : windows())
        if (w->frame() == before && followsInterface(*w, *target))
            w->setFrame(after);
    post(didChangeStatusBarOrientationNotification);

    auto coordinator = TransitionCoordinator::create(rotationDuration);
    // The whole presented chain shares one coordinator, which runs only after each controller has
    // received it.
    for (auto c = controller; c; c = c->presentedViewController())
        c->viewWillTransition(after.size, coordinator);
    coordinator->run();
}

std::shared_ptr<View> Application::hitTest(Point screenPoint, std::shared_ptr<Window>* window) {
    auto list = windows();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto& w = *it;
        if (w->isHidden())
            continue;
        // A window that reports no hit lets the point through to the one below; `window` is
        // written only on a hit.
        if (auto hit = w->hitTest(w->convertFromScreen(screenPoint))) {
            if (window)
                *window = w;
            return hit;
        }
    }
    return nullptr;
}

void Application::reset() {
    // Set directly rather than through setState, so a reset posts no life-cycle notifications.
    // Registered windows stay registered.
    state_ = ApplicationState::active;
    statusBarOrientation_ = InterfaceOrientation::portrait;
    key_ = nullptr;
    delegate_.reset();
    declaredInterfaceOrientations.reset();
    rotationDuration = 0.3;
    Device::current().reset();
    Screen::reset();
}

} // namespace zel::platform::ui
