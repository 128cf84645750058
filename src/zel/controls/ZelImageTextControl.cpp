/*
 * Builds a control whose image and centred text share one content view, and dims the whole control
 * during a touch. create() runs setUp(), which nests the views and then calls setupConstraints().
 * The four edge constraints made there are kept, so that setContentEdgeInsets() can later change
 * their constants instead of building new ones.
 */
#include "ZelImageTextControl.hpp"

namespace zel {

using namespace platform::ui;

namespace {
constexpr double pressedAlpha = 0.6;
} // namespace

std::shared_ptr<ZelImageTextControl> ZelImageTextControl::create(const Rect& frame) {
    auto control = View::make<ZelImageTextControl>(frame);
    // Waits until make() has returned an owned control: anchors hold their views weakly, so
    // constraints made inside the constructor would have no owner to hold on to.
    control->setUp();
    return control;
}

ZelImageTextControl::ZelImageTextControl(const Rect& frame)
    : Control(frame), contentView_(View::create()), label_(Label::create()),
      imageView_(ImageView::create()) {}

void ZelImageTextControl::setUp() {
    label_->setTextAlignment(TextAlignment::center);
    addSubview(contentView_);
    contentView_->addSubview(imageView_);
    // Added after the image view, so the text is drawn on top of the image.
    contentView_->addSubview(label_);
    setupConstraints();
}

void ZelImageTextControl::setupConstraints() {
    ContentViewConstraints edges{
        contentView_->topAnchor().constraintEqualTo(topAnchor()),
        contentView_->rightAnchor().constraintEqualTo(rightAnchor()),
        contentView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        contentView_->leftAnchor().constraintEqualTo(leftAnchor()),
    };
    contentViewConstraints_ = edges;
    contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({edges.top, edges.right, edges.bottom, edges.left});

    imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({
        imageView_->leadingAnchor().constraintEqualTo(contentView_->leadingAnchor()),
        imageView_->trailingAnchor().constraintEqualTo(contentView_->trailingAnchor()),
        imageView_->topAnchor().constraintEqualTo(contentView_->topAnchor()),
        imageView_->bottomAnchor().constraintEqualTo(contentView_->bottomAnchor()),
    });

    label_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The label is only as wide as its text needs, up to the content width. In a content view 100
    // wide, a text needing 60 spans 20 to 80, and one needing 140 is held to 100.
    LayoutConstraint::activate({
        label_->widthAnchor().constraintLessThanOrEqualTo(contentView_->widthAnchor()),
        label_->centerXAnchor().constraintEqualTo(contentView_->centerXAnchor()),
        label_->topAnchor().constraintEqualTo(contentView_->topAnchor()),
        label_->bottomAnchor().constraintEqualTo(contentView_->bottomAnchor()),
    });
}

// In a control 200 wide, left and right insets of 10 become constants of 10 and -10, so the
// content spans 10 to 190.
void ZelImageTextControl::setContentEdgeInsets(const EdgeInsets& insets) {
    contentEdgeInsets_ = insets;
    // An override of setupConstraints() that does not call this class's version leaves the
    // optional empty; the insets are then only stored.
    if (!contentViewConstraints_)
        return;
    // The content view is the first item: insets on the right and at the bottom pull its
    // edges back towards the inside, hence the negative constants there.
    contentViewConstraints_->top->setConstant(insets.top);
    contentViewConstraints_->right->setConstant(-insets.right);
    contentViewConstraints_->bottom->setConstant(-insets.bottom);
    contentViewConstraints_->left->setConstant(insets.left);
}

void ZelImageTextControl::touchesBegan(const TouchList& touches) {
    Control::touchesBegan(touches);
    setAlpha(pressedAlpha);
}

void ZelImageTextControl::touchesEnded(const TouchList& touches) {
    Control::touchesEnded(touches);
    setAlpha(1.0);
}

// A cancelled touch gets no touchesEnded(), so without this the control would stay dimmed.
void ZelImageTextControl::touchesCancelled(const TouchList& touches) {
    Control::touchesCancelled(touches);
    setAlpha(1.0);
}

} // namespace zel
