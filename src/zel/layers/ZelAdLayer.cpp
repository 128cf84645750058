/*
 * Provides a transparent container that covers the whole view, with a spinner centred over it.
 * create constructs the subviews first and then ties them to the view's edges and centre. The
 * background and the spinner are switched independently, so a caller that wants both changed has
 * to make both calls.
 */
#include "zel/layers/ZelAdLayer.hpp"

namespace zel {

using namespace platform::ui;

ZelAdLayer::ZelAdLayer(const Rect& frame)
    : View(frame), adContainer_(View::create()),
      loadingIndicator_(ActivityIndicatorView::create()) {
    adContainer_->setBackgroundColor(Color::clear());
    addSubview(adContainer_);
    // Added after the container so that the spinner is drawn above it.
    addSubview(loadingIndicator_);
}

std::shared_ptr<ZelAdLayer> ZelAdLayer::create(const Rect& frame) {
    auto layer = View::make<ZelAdLayer>(frame);
    // Anchors hold the view weakly: constraints take effect only once it has an owner.
    layer->setupConstraints();
    return layer;
}

// Runs once, from create, on the container that the constructor made.
void ZelAdLayer::setupConstraints() {
    adContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
    adContainer_->topAnchor().constraintEqualTo(topAnchor())->setActive(true);
    adContainer_->trailingAnchor().constraintEqualTo(trailingAnchor())->setActive(true);
    adContainer_->bottomAnchor().constraintEqualTo(bottomAnchor())->setActive(true);
    adContainer_->leadingAnchor().constraintEqualTo(leadingAnchor())->setActive(true);
    loadingIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
    loadingIndicator_->centerXAnchor().constraintEqualTo(centerXAnchor())->setActive(true);
    loadingIndicator_->centerYAnchor().constraintEqualTo(centerYAnchor())->setActive(true);
}

// Colours this view, not the container; the container's clear background lets the black show
// through.
void ZelAdLayer::addBackgroundColor() {
    setBackgroundColor(Color::black());
}

void ZelAdLayer::removeBackgroundColor() {
    setBackgroundColor(Color::clear());
}

void ZelAdLayer::startLoadingAnimation() {
    loadingIndicator_->startAnimating();
}

void ZelAdLayer::stopLoadingAnimation() {
    loadingIndicator_->stopAnimating();
}

} // namespace zel
