#pragma once

#include "zel/platform/ui/Color.hpp"
#include "zel/platform/ui/GradientView.hpp"
#include "zel/platform/ui/View.hpp"

#include <memory>

namespace zel {

/// Where the colour of a gradient view sits: at the top edge, at the bottom edge, or in the
/// centre, fading to transparent away from it.
enum class ZelGradientDirection { top, bottom, radial };

enum class ZelGradientViewState { initializing, laidOut };

/// A soft shadow behind the controls: a colour fading to transparent. Its gradient follows the
/// view's bounds, snapping to them on the first layout and, when the owner enables it,
/// animating to them on later ones. Touches pass through it.
class ZelGradientView : public platform::ui::View {
public:
    static std::shared_ptr<ZelGradientView> create(ZelGradientDirection direction,
                                                   const platform::ui::Color& color) {
        auto view = View::make<ZelGradientView>();
        view->setUp(direction, color);
        return view;
    }

    /// Seconds an animated resize takes: 0.3 on a phone, 0.4 on other devices.
    double resizeAnimationDuration;
    /// Whether resizes after the first layout animate.
    bool isAnimationEnabled = false;
    ZelGradientViewState state() const { return state_; }

    /// The gradient, as a layer of its own inside the view.
    const std::shared_ptr<platform::ui::GradientView>& gradientLayer() const {
        return gradientLayer_;
    }

    void layoutSubviews() override;
    std::string typeName() const override { return "ZelGradientView"; }

protected:
    friend class platform::ui::View;
    ZelGradientView();

    virtual void setupVerticalGradient(platform::ui::GradientView& gradient,
                                       ZelGradientDirection direction,
                                       const platform::ui::Color& color);
    virtual void setupRadialGradient(platform::ui::GradientView& gradient,
                                     const platform::ui::Color& color);

private:
    // Made once the view is whole, so that a subclass's set-up steps run.
    void setUp(ZelGradientDirection direction, const platform::ui::Color& color);

    ZelGradientViewState state_ = ZelGradientViewState::initializing;
    const std::shared_ptr<platform::ui::GradientView> gradientLayer_;
};

} // namespace zel
