/*
 * Gives a touch's current or previous position in a view's coordinates; without a view, or once
 * the root is gone, the stored root-space point comes back unconverted.
 */
#include "zel/platform/ui/Touch.hpp"

#include "zel/platform/ui/View.hpp"

namespace zel::platform::ui {

namespace {

Point fromRoot(const std::weak_ptr<View>& weakRoot, Point p, const View* in) {
    auto root = weakRoot.lock();
    if (!root || !in)
        return p;
    return root->convertTo(p, in);
}

} // namespace

Point Touch::location(const View* in) const {
    return fromRoot(root, rootLocation, in);
}
Point Touch::previousLocation(const View* in) const {
    return fromRoot(root, previousRootLocation, in);
}

} // namespace zel::platform::ui
