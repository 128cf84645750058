// The cast button binding of the controls. It is declared with the binding, binder and
// subscriptions, and built here because the cast button, the dialog contract and the device
// listener belong to casting, which sits above the controls.
#include "CastDialogSources.hpp"
#include "zel/cast/ZelCastButton.hpp"
#include "zel/cast/ZelChromeCastDeviceListener.hpp"
#include "zel/cast/ZelChromeCastDialogView.hpp"
#include "zel/controls/ZelControlBindingPlayerAccess.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelPlayerControlSubscriptions.hpp"
#include "zel/controls/ZelPlayerControlsColorer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/platform/ui/Control.hpp"

namespace zel {

using platform::ui::ControlEvent;
using platform::ui::View;

void ZelPlayerControlBinding::bindChromeCastButton(
    const std::shared_ptr<ZelCastButton>& chromeCastButton,
    const std::shared_ptr<ZelChromeCastDialogView>& dialog) {
    binder_->bindChromeCastButton(chromeCastButton, dialog);
}

void ZelPlayerControlBinder::bindChromeCastButton(
    const std::shared_ptr<ZelCastButton>& button,
    const std::shared_ptr<ZelChromeCastDialogView>& dialog) {
    if (!dialog)
        return;
    bindControl(ZelPlayerControlType::CHROME_CAST_BUTTON, button, {}, [&]() -> Disposables {
        color(*button);
        connectCastDialog(dialog);
        return subscriptions_->subscribeToChromeCastButton(button, dialog);
    });
}

ZelPlayerControlSubscriptions::Disposables
ZelPlayerControlSubscriptions::subscribeToChromeCastButton(
    const std::shared_ptr<ZelCastButton>& chromeCastButton,
    const std::shared_ptr<ZelChromeCastDialogView>& dialog) {
    std::weak_ptr<ZelPlayerControlSubscriptions> weakSelf = shared_from_this();
    std::weak_ptr<ZelChromeCastDialogView> weakDialog = dialog;
    // The tap handler holds the dialog: it lives as long as the button stays bound.
    return {chromeCastButton->controlEvents(ControlEvent::touchUpInside)
                .subscribe([weakSelf, weakDialog, dialog](const unsigned&) {
                    dialog->setDismiss([weakSelf, weakDialog](const std::shared_ptr<View>& view,
                                                              ZelLayerType type, bool animated) {
                        // Locals: clearing `dismiss` below ends this very handler.
                        const auto self = weakSelf.lock();
                        const auto shown = weakDialog.lock();
                        const auto player = self ? self->player : nullptr;
                        if (auto manager = player ? player->layerManager() : nullptr)
                            manager->removeLayer(view, type, animated, {});
                        if (shown)
                            shown->setDismiss(nullptr);
                    });
                    const auto self = weakSelf.lock();
                    const auto player = self ? self->player : nullptr;
                    const auto manager = player ? player->layerManager() : nullptr;
                    const auto view = dialog->layerView();
                    // Without a player, its layers or a view to show, the tap only arms
                    // `dismiss`.
                    if (manager && view)
                        manager->insert(view, ZelLayerType::chromeCastDialog, true, {});
                })};
}

} // namespace zel
