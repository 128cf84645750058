#pragma once

#include "zel/platform/ui/Color.hpp"
#include "zel/platform/ui/Geometry.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace zel::platform::ui {

class View;

/// Explicit animations of a layer's position and bounds, run together. They change only what
/// is shown; the model values stay as they were unless the caller sets them too.
struct LayerAnimationGroup {
    enum class Timing { linear, easeInEaseOut };
    double duration = 0.25;
    Timing timing = Timing::linear;
    std::optional<Point> positionFrom, positionTo;
    std::optional<Rect> boundsFrom, boundsTo;
    std::function<void(bool finished)> completion;
};

/// The backing layer of a view: its position and bounds are the view's center and bounds.
class Layer {
public:
    explicit Layer(View& view) : view_(view) {}
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    double cornerRadius = 0;
    double borderWidth = 0;
    Color borderColor = Color::black();
    std::optional<Color> shadowColor;
    double shadowOpacity = 0;
    Size shadowOffset{0, -3};
    double shadowRadius = 3;
    bool masksToBounds() const;
    void setMasksToBounds(bool masks);

    Point position() const;
    void setPosition(Point position);
    Rect bounds() const;
    void setBounds(const Rect& bounds);

    /// Replaces an animation under the same key (which then completes unfinished).
    void addAnimation(LayerAnimationGroup group, const std::string& key);
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    bool hasAnimation(const std::string& key) const { return animations_.count(key) > 0; }

    /// Values as shown now.
    Point presentationPosition() const;
    Rect presentationBounds() const;
    bool hasRunningAnimations() const;
    /// `base` moved by the running layer animations.
    Point presentedPosition(Point base) const;
    Rect presentedBounds(const Rect& base) const;

private:
    struct Running {
        LayerAnimationGroup group;
        double start = 0;
        std::uint64_t serial = 0;
    };
    void finish(const std::string& key, std::uint64_t serial, bool finished);

    View& view_;
    std::map<std::string, Running> animations_;
    std::uint64_t serial_ = 0;
};

} // namespace zel::platform::ui
