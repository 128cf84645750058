#pragma once

#include "zel/config/ZelPlayerColors.hpp"
#include "zel/platform/ui/Color.hpp"

#include <optional>

namespace zel {

namespace platform::ui {
class Button;
class Label;
class ProgressView;
class View;
} // namespace platform::ui
class ZelSlider;

/// The skin colours in force and whether the controls take them.
struct ZelPlayerControlsColorScheme {
    std::optional<ZelPlayerColors> colors;
    bool shouldUseConfigColors = false;
};

/// Paints bound controls in the video's skin colours while the host asks for them; otherwise
/// the controls keep whatever colours their control layer gave them. A colour the skin leaves
/// out falls back to white unless a rule names another.
class ZelPlayerControlsColorer {
public:
    ZelPlayerControlsColorer() = default;
    virtual ~ZelPlayerControlsColorer() = default;

    /// Stored only: nothing is recoloured by writing it.
    ZelPlayerControlsColorScheme colorScheme;
    const platform::ui::Color defaultColor = platform::ui::Color::whiteColor();

    /// By kind, the first that matches: a button, a `ZelSlider`, a label, a progress view;
    /// other views are left alone.
    virtual void color(platform::ui::View& view);
    virtual void color(platform::ui::Button& button);
    /// The label's text takes the skin's label colour (its tint as well, which draws nothing).
    virtual void color(platform::ui::Label& label);
    virtual void color(ZelSlider& slider);
    virtual void color(platform::ui::ProgressView& progressView);

private:
    bool active() const { return colorScheme.shouldUseConfigColors; }
    platform::ui::Color pick(std::optional<platform::ui::Color> ZelPlayerColors::*member,
                             const platform::ui::Color& fallback) const;
};

} // namespace zel
