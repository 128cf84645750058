/*
 * Keeps a window registered with the application from construction to destruction and places its
 * root controller's view beneath the other subviews. A window starts hidden; makeKeyAndVisible()
 * shows it and gives it a fresh order number. Which window is key is known to the application
 * alone, so the key methods only ask or tell it.
 */
#include "zel/platform/ui/Window.hpp"

#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/ViewController.hpp"

namespace zel::platform::ui {

Window::Window(const Rect& frame) : View(frame) {
    setHidden(true);
    order_ = created_ = Application::shared().nextWindowOrder();
    Application::shared().registerWindow(this);
}

Window::~Window() {
    // A window that goes takes its picture off the screen.
    noteAppearanceChange();
    Application::shared().unregisterWindow(this);
}

std::shared_ptr<Window> Window::create(const Rect& frame) {
    return View::make<Window>(frame);
}

std::shared_ptr<Window> Window::create() {
    return create(Screen::bounds());
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == root_)
        return;
    // An unloaded controller is not asked for its view, and a view that has since moved to another
    // parent stays there.
    if (root_ && root_->isViewLoaded() && root_->view()->superview().get() == this)
        root_->view()->removeFromSuperview();
    root_ = std::move(controller);
    if (!root_)
        return;
    auto view = root_->view();
    view->setAutoresizingMask(flexibleWidth | flexibleHeight);
    view->setFrame(bounds());
    insertSubviewAt(view, 0);
    if (!isHidden())
        root_->appear(false);
}

void Window::makeKeyAndVisible() {
    // Read before setHidden(false) changes it: on a window already visible this call renews the
    // order and key status but does not repeat appear().
    bool wasHidden = isHidden();
    setHidden(false);
    order_ = Application::shared().nextWindowOrder();
    noteAppearanceChange();
    makeKey();
    if (wasHidden && root_)
        root_->appear(false);
}

void Window::makeKey() {
    Application::shared().makeKey(this);
}

void Window::resignKey() {
    Application::shared().resignKey(this);
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

} // namespace zel::platform::ui
