#pragma once

#include "zel/platform/ui/Control.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"

#include <map>

namespace zel::platform::ui {

enum class ButtonType { custom, system };

/// Title and image per state; a state without its own value shows the normal one.
class Button : public Control {
public:
    static std::shared_ptr<Button> create(ButtonType type = ButtonType::custom);

    ButtonType buttonType() const { return type_; }
    void setTitle(std::optional<std::string> title, unsigned state = controlNormal);
    std::optional<std::string> title(unsigned state) const;
    void setAttributedTitle(std::optional<AttributedString> title, unsigned state = controlNormal);
    void setTitleColor(std::optional<Color> color, unsigned state = controlNormal);
    Color titleColor(unsigned state) const;
    void setImage(ImagePtr image, unsigned state = controlNormal);
    ImagePtr image(unsigned state) const;
    std::optional<std::string> currentTitle() const { return title(state()); }
    ImagePtr currentImage() const { return image(state()); }

    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<ImageView> imageView() const { return imageView_; }
    EdgeInsets contentEdgeInsets;
    EdgeInsets titleEdgeInsets;
    EdgeInsets imageEdgeInsets;
    void setContentEdgeInsets(const EdgeInsets& insets);

    /// Image plus title plus content insets; title and image insets do not count.
    Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    std::string typeName() const override { return "Button"; }

protected:
    friend class View;
    Button(const Rect& frame, ButtonType type) : Control(frame), type_(type) {}
    /// Adds the image view and the title label: the last step of making any button, so a
    /// subclass calls it right after `View::make`.
    void setUpContent();
    void stateDidChange() override;

private:
    template <class T> static const T* lookup(const std::map<unsigned, T>& m, unsigned state) {
        auto found = m.find(state);
        if (found == m.end())
            found = m.find(controlNormal);
        return found == m.end() ? nullptr : &found->second;
    }
    void refresh();

    ButtonType type_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, AttributedString> attributedTitles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, ImagePtr> images_;
};

} // namespace zel::platform::ui
