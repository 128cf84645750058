/*
 * Ties the inline rotation rule to the application's notifications: becoming active allows
 * rotation again, entering the background refuses it. The handles stored at creation are what the
 * destructor uses to take both observers out of the center.
 */
#include "zel/modes/ZelPlayerModeInlineRotationRule.hpp"

#include "zel/platform/ui/Application.hpp"

namespace zel {

using platform::NotificationCenter;
using platform::ui::Application;

std::shared_ptr<ZelPlayerModeInlineRotationRule> ZelPlayerModeInlineRotationRule::create() {
    std::shared_ptr<ZelPlayerModeInlineRotationRule> rule(new ZelPlayerModeInlineRotationRule());
    // The observers capture only this weak pointer. A strong one would let the center keep the
    // rule alive, and the destructor that removes the observers would not run.
    std::weak_ptr<ZelPlayerModeInlineRotationRule> weak = rule;
    auto& center = NotificationCenter::defaultCenter();
    rule->activeHandle_ =
        center.addObserver(Application::didBecomeActiveNotification, nullptr, [weak](const auto&) {
            if (auto self = weak.lock())
                self->applicationDidBecomeActive();
        });
    // Only the background refuses: an application that is merely inactive still rotates.
    rule->backgroundHandle_ = center.addObserver(Application::didEnterBackgroundNotification,
                                                 nullptr, [weak](const auto&) {
                                                     if (auto self = weak.lock())
                                                         self->applicationDidBecomeInActive();
                                                 });
    return rule;
}

ZelPlayerModeInlineRotationRule::~ZelPlayerModeInlineRotationRule() {
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(activeHandle_);
    center.removeObserver(backgroundHandle_);
}

} // namespace zel
