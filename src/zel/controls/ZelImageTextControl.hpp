#pragma once

#include "zel/platform/ui/Control.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"

#include <memory>
#include <optional>

namespace zel {

/// A tappable image with a text centred over it, both inside adjustable edge insets; the
/// whole control dims while a finger is on it. Texts, fonts, colours and the image are the
/// owner's. Left and right are the physical edges.
class ZelImageTextControl : public platform::ui::Control {
public:
    static std::shared_ptr<ZelImageTextControl> create(const platform::ui::Rect& frame = {});

    /// The content view's edge constraints, as made by `setupConstraints()`.
    struct ContentViewConstraints {
        platform::ui::LayoutConstraintPtr top, right, bottom, left;
    };

    const platform::ui::EdgeInsets& contentEdgeInsets() const { return contentEdgeInsets_; }
    /// Moves the content view at once: each inset takes the content view that far in from its
    /// edge of the control.
    void setContentEdgeInsets(const platform::ui::EdgeInsets& insets);

    const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }
    const std::shared_ptr<platform::ui::Label>& label() const { return label_; }
    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    const std::optional<ContentViewConstraints>& contentViewConstraints() const {
        return contentViewConstraints_;
    }

    void touchesBegan(const platform::ui::TouchList& touches) override;
    void touchesEnded(const platform::ui::TouchList& touches) override;
    void touchesCancelled(const platform::ui::TouchList& touches) override;

    std::string typeName() const override { return "ZelImageTextControl"; }

protected:
    friend class platform::ui::View;
    explicit ZelImageTextControl(const platform::ui::Rect& frame);

    virtual void setupConstraints();

private:
    void setUp();

    platform::ui::EdgeInsets contentEdgeInsets_;
    const std::shared_ptr<platform::ui::View> contentView_;
    const std::shared_ptr<platform::ui::Label> label_;
    const std::shared_ptr<platform::ui::ImageView> imageView_;
    std::optional<ContentViewConstraints> contentViewConstraints_;
};

} // namespace zel
