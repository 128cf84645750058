#pragma once

#include "zel/platform/rx/PublishSubject.hpp"
#include "zel/platform/ui/Orientation.hpp"
#include "zel/platform/ui/TransitionCoordinator.hpp"
#include "zel/platform/ui/View.hpp"

#include <functional>
#include <memory>

namespace zel::platform::ui {

class Window;

/// The raw values are the platform's.
enum class ModalPresentationStyle {
    automatic = -2,
    fullScreen = 0,
    pageSheet = 1,
    formSheet = 2,
    currentContext = 3,
    custom = 4,
    overFullScreen = 5,
    overCurrentContext = 6
};
enum class ModalTransitionStyle { coverVertical = 0, flipHorizontal = 1, crossDissolve = 2 };

/// One call of `viewWillTransition`, reported after the call ran.
struct ViewWillTransitionCall {
    Size size;
    std::shared_ptr<TransitionCoordinator> coordinator;
};
/// One call of `dismiss`, reported after the call ran.
struct DismissCall {
    bool animated = false;
    std::function<void()> completion;
};

/// Manages one root view and answers the platform's questions about rotation and the status
/// bar. Controllers present others modally: the presented controller's view covers the
/// presenting one's window, and the presenting controller holds the presented one.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    static std::shared_ptr<ViewController> create() {
        return std::shared_ptr<ViewController>(new ViewController());
    }
    /// Makes any subclass whose constructor is reachable.
    template <class T, class... Args> static std::shared_ptr<T> make(Args&&... args) {
        return std::shared_ptr<T>(new T(std::forward<Args>(args)...));
    }

    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    /// Loaded on first access: `loadView`, then `viewDidLoad`.
    ViewPtr view();
    bool isViewLoaded() const { return view_ != nullptr; }
    /// The window the view is in, if any.
    std::shared_ptr<Window> window() const;

    virtual bool shouldAutorotate() const { return true; }
    /// All but upside down on a phone, all on a tablet.
    virtual unsigned supportedInterfaceOrientations() const;
    /// The status-bar orientation when the supported ones hold it, else the first supported
    /// orientation in the order portrait, landscape left, landscape right, upside down.
    virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const;
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::defaultStyle; }
    virtual bool prefersStatusBarHidden() const { return false; }

    ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::fullScreen;
    ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::coverVertical;
    /// How long an animated presentation or dismissal takes.
    static constexpr double presentationDuration = 0.3;

    /// Presents `controller` over this one's window. Refused (logged, no completion) when this
    /// one already presents or `controller` is already presented. The completion runs when the
    /// transition has ended, on a later loop turn even without animation.
    void present(const std::shared_ptr<ViewController>& controller, bool animated,
                 std::function<void()> completion = {});
    /// Dismisses what this controller presents, or this controller when it presents nothing,
    /// then reports the call on `dismissCalls`.
    void dismiss(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    /// Called by the platform before the view changes size; reports the call on
    /// `viewWillTransitionCalls` after the override ran.
    void viewWillTransition(Size size, const std::shared_ptr<TransitionCoordinator>& coordinator);

    rx::Observable<ViewWillTransitionCall> viewWillTransitionCalls() const {
        return transitionCalls_.asObservable();
    }
    rx::Observable<DismissCall> dismissCalls() const { return dismissCalls_.asObservable(); }
    /// Each time this controller has left the screen through a dismissal, whoever asked for it
    /// (itself, the controller that presented it, or one further down the chain); the value is
    /// the animation flag.
    rx::Observable<bool> dismissals() const { return dismissals_.asObservable(); }

    // Overridable steps of the view's life.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

protected:
    ViewController() = default;
    /// Sets the root view; for `loadView` overrides.
    void setView(ViewPtr view);
    /// What `viewWillTransition` does; overrides call this one first.
    virtual void viewWillTransitionToSize(Size, const std::shared_ptr<TransitionCoordinator>&) {}
    /// What `dismiss` does: the platform's dismissal. Overrides call this one to dismiss.
    virtual void dismissViewController(bool animated, std::function<void()> completion);

private:
    friend class Window;
    void appear(bool animated);

    ViewPtr view_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    rx::PublishSubject<ViewWillTransitionCall> transitionCalls_;
    rx::PublishSubject<DismissCall> dismissCalls_;
    rx::PublishSubject<bool> dismissals_;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

} // namespace zel::platform::ui
