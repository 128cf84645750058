#pragma once

#include "zel/layers/ZelErrorLayer.hpp"
#include "zel/platform/ui/View.hpp"

#include <memory>

namespace zel {

namespace platform::ui {
class Button;
class Control;
class Label;
class StackView;
} // namespace platform::ui

/// The built-in error overlay: a nearly opaque panel with a title, a rule, the error's message,
/// its code with the technical text, and a button for the error's action when it has one.
/// Knows nothing of the player: everything it shows comes from the error it holds.
class ZelDefaultErrorLayer : public platform::ui::View, public ZelErrorLayer {
public:
    static std::shared_ptr<ZelDefaultErrorLayer> create(const platform::ui::Rect& frame = {});

    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) override;

    const std::optional<ZelError>& error() const override { return error_; }
    /// Empties the overlay, then shows the new error, if any.
    void setError(std::optional<ZelError> error) override;

    /// Empties the texts and takes the action button away; the error stays.
    void reset() override;

    /// Runs the current error's action; the action decides what becomes of the overlay.
    void actionClicked(platform::ui::Control& sender);

    const std::shared_ptr<platform::ui::StackView>& contentStackView() const {
        return contentStackView_;
    }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const platform::ui::ViewPtr& separatorView() const { return separatorView_; }
    const std::shared_ptr<platform::ui::Label>& descriptionLabel() const {
        return descriptionLabel_;
    }
    const std::shared_ptr<platform::ui::Label>& technicalDescriptionLabel() const {
        return technicalDescriptionLabel_;
    }
    /// The action button while one is shown.
    std::shared_ptr<platform::ui::Button> actionButton() const;

    std::string typeName() const override { return "ZelDefaultErrorLayer"; }

protected:
    friend class platform::ui::View;
    explicit ZelDefaultErrorLayer(const platform::ui::Rect& frame);

private:
    void setupLayoutConstraints();
    void updateContent(const ZelError& error);
    void addActionButton(const ZelErrorAction& action);

    std::shared_ptr<ZelSizeClass> sizeClass_;
    std::optional<ZelError> error_;
    std::shared_ptr<platform::ui::StackView> contentStackView_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    platform::ui::ViewPtr separatorView_;
    std::shared_ptr<platform::ui::Label> descriptionLabel_;
    std::shared_ptr<platform::ui::Label> technicalDescriptionLabel_;
};

} // namespace zel
