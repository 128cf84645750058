#pragma once

#include "zel/platform/ui/View.hpp"

#include <memory>
#include <variant>

namespace zel {

/// Which controller the cast widget controller shows.
enum class ZelChromeCastWidgetState { hidden, mini, expanded };

/// Where the mini controller goes.
class ZelChromeCastMiniControllerSettings {
public:
    /// Laid into the application's window below its content, the content view made shorter by
    /// the mini controller's height.
    struct PushUp {
        std::shared_ptr<platform::ui::View> applicationWindow;
        std::shared_ptr<platform::ui::View> contentView;
    };
    /// Filling the container.
    struct AddTo {
        std::shared_ptr<platform::ui::View> container;
    };

    static ZelChromeCastMiniControllerSettings
    pushUp(std::shared_ptr<platform::ui::View> applicationWindow,
           std::shared_ptr<platform::ui::View> contentView) {
        return ZelChromeCastMiniControllerSettings(
            PushUp{std::move(applicationWindow), std::move(contentView)});
    }
    static ZelChromeCastMiniControllerSettings
    addTo(std::shared_ptr<platform::ui::View> container) {
        return ZelChromeCastMiniControllerSettings(AddTo{std::move(container)});
    }
    bool isPushUp() const { return std::holds_alternative<PushUp>(value_); }
    bool isAddTo() const { return std::holds_alternative<AddTo>(value_); }
    const PushUp* asPushUp() const { return std::get_if<PushUp>(&value_); }
    const AddTo* asAddTo() const { return std::get_if<AddTo>(&value_); }

private:
    template <class T> explicit ZelChromeCastMiniControllerSettings(T value) : value_(value) {}
    std::variant<PushUp, AddTo> value_;
};

/// Where the expanded controller goes.
class ZelChromeCastExpandedControllerSettings {
public:
    /// Filling the container.
    struct AddTo {
        std::shared_ptr<platform::ui::View> container;
    };
    /// Presented over the topmost presented controller of the key window.
    struct Present {};

    static ZelChromeCastExpandedControllerSettings
    addTo(std::shared_ptr<platform::ui::View> container) {
        return ZelChromeCastExpandedControllerSettings(AddTo{std::move(container)});
    }
    static ZelChromeCastExpandedControllerSettings present() {
        return ZelChromeCastExpandedControllerSettings(Present{});
    }
    bool isAddTo() const { return std::holds_alternative<AddTo>(value_); }
    bool isPresent() const { return std::holds_alternative<Present>(value_); }
    const AddTo* asAddTo() const { return std::get_if<AddTo>(&value_); }

private:
    template <class T> explicit ZelChromeCastExpandedControllerSettings(T value) : value_(value) {}
    std::variant<AddTo, Present> value_;
};

/// Where the cast widget controller places its two controllers. Holds the views it names.
class ZelChromeCastWidgetSettings {
public:
    static std::shared_ptr<ZelChromeCastWidgetSettings>
    create(ZelChromeCastMiniControllerSettings miniControllerSettings,
           ZelChromeCastExpandedControllerSettings expandedControllerSettings) {
        return std::make_shared<ZelChromeCastWidgetSettings>(std::move(miniControllerSettings),
                                                             std::move(expandedControllerSettings));
    }
    ZelChromeCastWidgetSettings(ZelChromeCastMiniControllerSettings miniControllerSettings,
                                ZelChromeCastExpandedControllerSettings expandedControllerSettings)
        : miniControllerSettings(std::move(miniControllerSettings)),
          expandedControllerSettings(std::move(expandedControllerSettings)) {}

    const ZelChromeCastMiniControllerSettings miniControllerSettings;
    const ZelChromeCastExpandedControllerSettings expandedControllerSettings;
};

} // namespace zel
