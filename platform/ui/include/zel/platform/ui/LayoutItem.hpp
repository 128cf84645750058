#pragma once

#include "zel/platform/ui/Geometry.hpp"
#include "zel/platform/ui/LayoutAnchor.hpp"

#include <memory>
#include <string>

namespace zel::platform::ui {

class View;
struct LinearExpression;

/// Something constraints can position: a view or a layout guide. Its solver variables hold its
/// edges in the coordinate space of the root of its view tree.
class LayoutItem : public std::enable_shared_from_this<LayoutItem> {
public:
    LayoutItem();
    virtual ~LayoutItem();
    LayoutItem(const LayoutItem&) = delete;
    LayoutItem& operator=(const LayoutItem&) = delete;

    XAxisAnchor leadingAnchor() { return {weak_from_this(), LayoutAttribute::leading}; }
    XAxisAnchor trailingAnchor() { return {weak_from_this(), LayoutAttribute::trailing}; }
    XAxisAnchor leftAnchor() { return {weak_from_this(), LayoutAttribute::left}; }
    XAxisAnchor rightAnchor() { return {weak_from_this(), LayoutAttribute::right}; }
    XAxisAnchor centerXAnchor() { return {weak_from_this(), LayoutAttribute::centerX}; }
    YAxisAnchor topAnchor() { return {weak_from_this(), LayoutAttribute::top}; }
    YAxisAnchor bottomAnchor() { return {weak_from_this(), LayoutAttribute::bottom}; }
    YAxisAnchor centerYAnchor() { return {weak_from_this(), LayoutAttribute::centerY}; }
    DimensionAnchor widthAnchor() { return {weak_from_this(), LayoutAttribute::width}; }
    DimensionAnchor heightAnchor() { return {weak_from_this(), LayoutAttribute::height}; }

    /// The view whose coordinates this item's frame is given in: the superview of a view, the
    /// owning view of a guide.
    virtual View* layoutParent() const = 0;
    /// A short name for log messages.
    virtual std::string layoutDescription() const = 0;

    /// `attribute` as a solver expression in root coordinates.
    LinearExpression expression(LayoutAttribute attribute) const;

    /// The solver's variables (`LayoutItemVariables.hpp`): the solver stays out of the headers
    /// hosts see.
    struct Variables;
    const Variables& variables() const { return *variables_; }

private:
    std::unique_ptr<Variables> variables_;
};

} // namespace zel::platform::ui
