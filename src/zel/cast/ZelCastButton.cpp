#include "zel/cast/ZelCastButton.hpp"

#include "CastDialogSources.hpp"
#include "ZelCastButtonBinding.hpp"
#include "ZelMediaSessionControllerChromeCast.hpp"
#include "zel/cast/ZelChromeCastDeviceListener.hpp"
#include "zel/cast/ZelChromeCastDialogController.hpp"
#include "zel/cast/ZelChromeCastRotationRule.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Window.hpp"

namespace zel {

using namespace platform::ui;

namespace {

/// The key window's root controller, then whatever each one presents, to the end of the chain.
std::shared_ptr<ViewController> topController() {
    auto window = Application::shared().keyWindow();
    auto controller = window ? window->rootViewController() : nullptr;
    while (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    return controller;
}

/// What a tap leaves behind once its dialog has gone: the rotation rule lets go, the cast
/// channel stops and goes with the binding.
void dialogWent(const std::weak_ptr<ZelMediaSessionControllerChromeCast>& weakChannel,
                const std::weak_ptr<ZelPlayerControlBinding>& weakBinding) {
    ZelChromeCastRotationRule::sharedInstance()->isDialogControllerPresented = false;
    if (auto channel = weakChannel.lock()) {
        channel->deactivate();
        channel->reset();
    }
    if (auto binding = weakBinding.lock())
        binding->release();
}

} // namespace

std::shared_ptr<ZelCastButton> ZelCastButton::create(const Rect& frame) {
    auto button = View::make<ZelCastButton>(frame);
    button->setUpContent();
    button->startFollowingCastState();
    std::weak_ptr<ZelCastButton> weak = button;
    button->addTarget(
        weak,
        [weak](Control&, unsigned) {
            if (auto self = weak.lock())
                self->presentDialog();
        },
        touchUpInside);
    return button;
}

ZelCastButton::ZelCastButton(const Rect& frame)
    : CastButton(frame), disposeBag_(std::make_shared<platform::rx::DisposeBag>()) {
    installCastButtonBinding();
}

ZelCastButton::~ZelCastButton() = default;

void ZelCastButton::presentDialog() {
    if (!dialog_)
        return;
    auto dialog = dialog_();
    if (!dialog)
        return;
    auto channel = setupBinding(*dialog);

    connectCastDialog(dialog);

    auto presenter = topController();
    if (!presenter) {
        // Nothing to present from: the dialog goes at once, and holds nothing.
        dialogWent(channel, dialog->binding());
        return;
    }
    setupDismissalObserver(dialog, channel);
    ZelChromeCastRotationRule::sharedInstance()->isDialogControllerPresented = true;
    presenter->present(dialog, true);
}

std::shared_ptr<ZelMediaSessionControllerChromeCast>
ZelCastButton::setupBinding(ZelChromeCastDialogController& dialog) {
    auto channel = ZelMediaSessionControllerChromeCast::create();
    auto binding = ZelPlayerControlBinding::create();
    binding->bindControlable(channel);
    binding->bindProvider(channel);
    dialog.setBinding(binding);
    return channel;
}

void ZelCastButton::setupDismissalObserver(
    const std::shared_ptr<ZelChromeCastDialogController>& dialog,
    const std::shared_ptr<ZelMediaSessionControllerChromeCast>& channel) {
    // The handlers hold the button until the dialog has gone; the dialog and its parts only
    // weakly, so that they never keep each other alive.
    auto self = std::static_pointer_cast<ZelCastButton>(shared());
    std::weak_ptr<ZelMediaSessionControllerChromeCast> weakChannel = channel;
    std::weak_ptr<ZelPlayerControlBinding> weakBinding = dialog->binding();
    auto went = [self, weakChannel, weakBinding] {
        auto button = self;
        dialogWent(weakChannel, weakBinding);
        // Ends both observations; the old bag goes last, after this handler is done with its
        // captures.
        auto old = std::move(button->disposeBag_);
        button->disposeBag_ = std::make_shared<platform::rx::DisposeBag>();
        platform::RunLoop::main()->post([old] {});
    };
    disposeBag_->insert(dialog->dismissCalls().subscribe([went](const DismissCall&) { went(); }));
    disposeBag_->insert(dialog->dismissals().subscribe([went](bool) { went(); }));
}

} // namespace zel
