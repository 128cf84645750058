#pragma once

#include "zel/platform/ui/Image.hpp"
#include "zel/platform/ui/View.hpp"

namespace zel::platform::ui {

/// Shows an image by its content mode; template images take the tint colour.
class ImageView : public View {
public:
    static std::shared_ptr<ImageView> create(ImagePtr image = nullptr) {
        auto v = View::make<ImageView>(Rect{});
        v->setImage(std::move(image));
        if (v->image_)
            v->setFrame({{0, 0}, v->image_->size()});
        return v;
    }

    ImagePtr image() const { return image_; }
    void setImage(ImagePtr image);
    Size intrinsicContentSize() const override;
    /// Where the image is drawn inside the bounds for the content mode.
    Rect imageRect() const;
    /// The colour a template image is drawn in; nullopt for original images.
    std::optional<Color> renderedTint() const;
    std::string typeName() const override { return "ImageView"; }

protected:
    friend class View;
    explicit ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

private:
    ImagePtr image_;
};

} // namespace zel::platform::ui
