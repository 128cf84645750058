// The cast button binding of the controls. Casting sits above the controls, so the binder
// cannot call into it: this is the binding casting installs with its first cast button
// (ZelPlayerControlBinder::installCastButtonBinding), built here with the cast button, the
// dialog contract and the device listener it needs.
#include "ZelCastButtonBinding.hpp"

#include "CastDialogSources.hpp"
#include "zel/cast/ZelCastButton.hpp"
#include "zel/cast/ZelChromeCastDeviceListener.hpp"
#include "zel/cast/ZelChromeCastDialogView.hpp"
#include "zel/controls/ZelControlBindingPlayerAccess.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlSubscriptions.hpp"
#include "zel/controls/ZelPlayerControlsColorer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/platform/ui/Control.hpp"

namespace zel {

using platform::ui::ControlEvent;
using platform::ui::View;

namespace {

// One handle: the button's taps, each of which arms the dialog's `dismiss` and shows the dialog
// as the player's cast dialog layer.
ZelPlayerControlSubscriptions::Disposables
subscribeToCastButton(const std::shared_ptr<ZelPlayerControlSubscriptions>& subscriptions,
                      const std::shared_ptr<ZelCastButton>& chromeCastButton,
                      const std::shared_ptr<ZelChromeCastDialogView>& dialog) {
    std::weak_ptr<ZelPlayerControlSubscriptions> weakSelf = subscriptions;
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

void bindCastButton(ZelPlayerControlBinder& binder, const std::shared_ptr<ZelCastButton>& button,
                    const std::shared_ptr<ZelChromeCastDialogView>& dialog) {
    const auto subscriptions = binder.subscriptions();
    binder.bindControl(ZelPlayerControlType::CHROME_CAST_BUTTON, button, {},
                       [&]() -> ZelPlayerControlBinder::Disposables {
                           // Coloured as a plain view, as the binder colours its controls.
                           if (binder.controlsColorer)
                               binder.controlsColorer->color(static_cast<View&>(*button));
                           connectCastDialog(dialog);
                           return subscribeToCastButton(subscriptions, button, dialog);
                       });
}

} // namespace

void installCastButtonBinding() {
    ZelPlayerControlBinder::installCastButtonBinding(&bindCastButton);
}

} // namespace zel
