/*
 * Pins a white activity spinner to the four edges of a view that takes no touches, and keeps the
 * size class handed to it. The spinner is added in the constructor, its constraints only
 * afterwards in create().
 */
#include "zel/controls/ZelLoadingViewDefault.hpp"

#include "zel/layers/ZelSizeClass.hpp"

namespace zel {

using namespace platform::ui;

ZelLoadingViewDefault::ZelLoadingViewDefault(const Rect& frame)
    : View(frame), indicatorView_(ActivityIndicatorView::create(ActivityIndicatorStyle::white)),
      sizeClass_(ZelSizeClass::create()) {
    setUserInteractionEnabled(false);
    addSubview(indicatorView_);
}

std::shared_ptr<ZelLoadingViewDefault> ZelLoadingViewDefault::create(const Rect& frame) {
    auto view = View::make<ZelLoadingViewDefault>(frame);
    // Anchors hold views weakly: constraints take effect only once the view has an owner.
    view->setupLayoutConstraints();
    return view;
}

void ZelLoadingViewDefault::setupLayoutConstraints() {
    // Otherwise constraints derived from the autoresizing mask would compete with the four below.
    indicatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({
        indicatorView_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        indicatorView_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        indicatorView_->topAnchor().constraintEqualTo(topAnchor()),
        indicatorView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
    });
}

// Only swaps the stored pointer, with no new layout; a null replaces the instance made in the
// constructor.
void ZelLoadingViewDefault::setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) {
    sizeClass_ = std::move(sizeClass);
}

} // namespace zel
