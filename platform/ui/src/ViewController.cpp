/*
 * Manages a controller's lazily loaded view and the modal presentation of one controller by
 * another. Presented controllers form a chain: presented_ owns the next one, while presenting_
 * points back weakly. present and dismissViewController change the view hierarchy, start the
 * transition through View::animate, and leave the closing callbacks to a main loop timer of the
 * same duration. The flags beingPresented_ and beingDismissed_ cover the time in between.
 */
#include "zel/platform/ui/ViewController.hpp"

#include "zel/platform/Log.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/Screen.hpp"
#include "zel/platform/ui/Window.hpp"

namespace zel::platform::ui {

namespace {

void logWarning(const std::string& text) {
    LogSink::shared()->write(LogEntry{"zel.platform.ui", "presentation", LogLevel::error, text});
}

// The controller and every controller it presents, outermost first.
std::vector<std::shared_ptr<ViewController>> chainFrom(std::shared_ptr<ViewController> c) {
    std::vector<std::shared_ptr<ViewController>> chain;
    for (; c; c = c->presentedViewController())
        chain.push_back(c);
    return chain;
}

} // namespace

// The view can outlive its controller through other owners, so its back pointer is cleared, unless
// another controller has taken the view over.
ViewController::~ViewController() {
    if (view_ && view_->controller_ == this)
        view_->controller_ = nullptr;
}

ViewPtr ViewController::view() {
    // Calling view() from viewDidLoad is fine because view_ is set by then. Calling it from
    // loadView before setView would start loading again.
    if (!view_) {
        loadView();
        if (!view_)
            setView(View::create(Screen::bounds()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() {
    setView(View::create(Screen::bounds()));
}

void ViewController::setView(ViewPtr view) {
    if (view_ && view_->controller_ == this)
        view_->controller_ = nullptr;
    view_ = std::move(view);
    if (view_)
        view_->controller_ = this;
}

// Does not load the view. The result is null while no view is loaded or while the topmost ancestor
// is not a Window.
std::shared_ptr<Window> ViewController::window() const {
    if (!view_)
        return nullptr;
    auto* root = view_->root();
    auto* window = dynamic_cast<Window*>(root);
    return window ? std::static_pointer_cast<Window>(window->shared()) : nullptr;
}

unsigned ViewController::supportedInterfaceOrientations() const {
    return Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad ? maskAll
                                                                             : maskAllButUpsideDown;
}

InterfaceOrientation ViewController::preferredInterfaceOrientationForPresentation() const {
    unsigned mask = supportedInterfaceOrientations();
    auto current = Application::shared().statusBarOrientation();
    // The current orientation wins if allowed, which avoids a needless rotation. With only the
    // landscape orientations allowed and the status bar in portrait, the loop picks landscapeLeft.
    if (maskIncludes(mask, current))
        return current;
    for (auto o : {InterfaceOrientation::portrait, InterfaceOrientation::landscapeLeft,
                   InterfaceOrientation::landscapeRight, InterfaceOrientation::portraitUpsideDown})
        if (maskIncludes(mask, o))
            return o;
    return InterfaceOrientation::portrait;
}

void ViewController::appear(bool animated) {
    viewWillAppear(animated);
    viewDidAppear(animated);
}

void ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
    if (!controller || controller.get() == this)
        return;
    // Each controller takes part in one link per direction. A refused call returns without running
    // the completion.
    if (presented_ || controller->presenting_.lock() || controller->presented_) {
        logWarning("Attempt to present a view controller while a presentation is in place");
        return;
    }
    ViewPtr host = window();
    if (!host)
        host = view()->root()->shared();
    // Linked before the view is loaded, so the controller's viewDidLoad can already find its
    // presenter.
    presented_ = controller;
    controller->presenting_ = weak_from_this();
    controller->beingPresented_ = true;
    auto shown = controller->view();
    shown->setAutoresizingMask(flexibleWidth | flexibleHeight);
    shown->setFrame(host->bounds());
    host->addSubview(shown);
    controller->viewWillAppear(animated);

    double duration = animated ? presentationDuration : 0;
    bool dissolve = controller->modalTransitionStyle == ModalTransitionStyle::crossDissolve;
    if (animated) {
        // Start where the transition starts, outside any animation block.
        View::animate(0, [&] {
            if (dissolve)
                shown->setAlpha(0);
            else
                shown->setFrame(host->bounds().offsetBy(0, host->bounds().height()));
        });
        // In a host 800 high whose bounds start at y = 0, the sliding view travels from y = 800 to
        // y = 0.
        View::animate(duration, [&] {
            if (dissolve)
                shown->setAlpha(1);
            else
                shown->setFrame(host->bounds());
        });
    }
    // Weak, so the pending timer does not keep the controller alive; the completion runs even if
    // it is gone.
    std::weak_ptr<ViewController> weak = controller;
    RunLoop::main()->postAfter(duration, [weak, animated, completion] {
        if (auto c = weak.lock()) {
            c->beingPresented_ = false;
            c->viewDidAppear(animated);
        }
        if (completion)
            completion();
    });
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    dismissViewController(animated, completion);
    // The call is published even when there was nothing to dismiss. The completion is moved only
    // here, after the line above has taken its copy.
    dismissCalls_.onNext(DismissCall{animated, std::move(completion)});
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    auto self = shared_from_this();
    // A controller that presents another dismisses that one; otherwise it asks its presenter to
    // dismiss it. If A presents B and B presents C, then A removes both, while B and C each remove
    // only C.
    auto host = presented_ ? self : presenting_.lock();
    // With nothing to dismiss, or a dismissal already under way, the completion is still posted.
    if (!host || !host->presented_ || host->presented_->beingDismissed_) {
        if (completion)
            RunLoop::main()->post(completion);
        return;
    }
    // The copied pointers keep these controllers alive until the timer has run, even as the links
    // between them are cut.
    auto chain = chainFrom(host->presented_);
    for (const auto& c : chain) {
        c->beingDismissed_ = true;
        c->viewWillDisappear(animated);
    }
    double duration = animated ? presentationDuration : 0;
    auto top = chain.front()->view();
    if (animated) {
        bool dissolve = chain.front()->modalTransitionStyle == ModalTransitionStyle::crossDissolve;
        View::animate(duration, [&] {
            if (dissolve)
                top->setAlpha(0);
            else if (auto parent = top->superview())
                top->setFrame(parent->bounds().offsetBy(0, parent->bounds().height()));
        });
    }
    RunLoop::main()->postAfter(duration, [host, chain, animated, completion] {
        // Innermost first, so a controller goes only after those it presented. Its links and flag
        // are cleared before viewDidDisappear, and alpha returns to 1 because a dissolve leaves it
        // at 0, which would hide the view when shown again by sliding.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            auto& c = *it;
            if (c->isViewLoaded()) {
                c->view_->removeFromSuperview();
                c->view_->setAlpha(1);
            }
            c->presented_.reset();
            c->presenting_.reset();
            c->beingDismissed_ = false;
            c->viewDidDisappear(animated);
            c->dismissals_.onNext(animated);
        }
        // The callbacks above may have changed the host's link, so it is cleared only if it still
        // names this chain. Doing so before the completion lets that completion present again from
        // the host.
        if (host->presented_ == chain.front())
            host->presented_.reset();
        if (completion)
            completion();
    });
}

void ViewController::viewWillTransition(Size size,
                                        const std::shared_ptr<TransitionCoordinator>& coordinator) {
    // The controller's own hook runs before subscribers hear of the transition.
    viewWillTransitionToSize(size, coordinator);
    transitionCalls_.onNext(ViewWillTransitionCall{size, coordinator});
}

} // namespace zel::platform::ui
