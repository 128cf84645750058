/*
 * Gives tests read access to the views and constraints held by the expanded, mini and dialog cast
 * controllers and by the dialog view, past the classes' own access control. Each member is wired
 * in three matching pieces: an empty tag that carries its pointer-to-member type, an explicit
 * instantiation that ties the tag to the member's address, and an accessor that looks the tag up
 * on `owner`. Nothing is cached here, so a call reads whatever the owner holds at that moment.
 * Adding a member needs all three pieces, plus the accessor's declaration in the included header.
 */
#include "zel/testing/component/CastControllerParts.hpp"

#include "zel/testing/PrivateMember.hpp"

namespace zel {

namespace {

// The tag is the key that finds the member, because the pointer type alone cannot:
// `backgroundView` and `contentView` have the same alias and differ only by tag. The unnamed
// namespace keeps these tags local to this translation unit, so the templates instantiated with
// them cannot collide with instantiations made from equally named tags elsewhere.
struct ExpandedController_backgroundView {
    using type =
        const std::shared_ptr<platform::ui::View> ZelChromeCastDefaultExpandedController::*;
};
struct ExpandedController_contentView {
    using type =
        const std::shared_ptr<platform::ui::View> ZelChromeCastDefaultExpandedController::*;
};
// The `const` belongs to the shared pointer, not to the view it points to. A test can therefore
// change the image view's properties, but cannot make the controller hold another one.
struct ExpandedController_imageView {
    using type =
        const std::shared_ptr<platform::ui::ImageView> ZelChromeCastDefaultExpandedController::*;
};
// Five tags of this controller share this label type: title, subtitle, device, elapsed time and
// duration. The compiler cannot tell them apart, so the tag's name must be matched by hand to the
// member and to the accessor.
struct ExpandedController_titleLabel {
    using type =
        const std::shared_ptr<platform::ui::Label> ZelChromeCastDefaultExpandedController::*;
};
struct ExpandedController_subtitleLabel {
    using type =
        const std::shared_ptr<platform::ui::Label> ZelChromeCastDefaultExpandedController::*;
};
struct ExpandedController_deviceLabel {
    using type =
        const std::shared_ptr<platform::ui::Label> ZelChromeCastDefaultExpandedController::*;
};
// No other tag of this controller uses the slider type, so pairing it with a label or a button by
// mistake fails to compile.
struct ExpandedController_progressSlider {
    using type = const std::shared_ptr<ZelSlider> ZelChromeCastDefaultExpandedController::*;
};
struct ExpandedController_elapsedTimeLabel {
    using type =
        const std::shared_ptr<platform::ui::Label> ZelChromeCastDefaultExpandedController::*;
};
struct ExpandedController_durationTimeLabel {
    using type =
        const std::shared_ptr<platform::ui::Label> ZelChromeCastDefaultExpandedController::*;
};
// Shares its alias with `muteButton`, so exchanging the two would still compile and tests would
// press the wrong button.
struct ExpandedController_playPauseToggleButton {
    using type =
        const std::shared_ptr<ZelMultistateButton> ZelChromeCastDefaultExpandedController::*;
};
struct ExpandedController_muteButton {
    using type =
        const std::shared_ptr<ZelMultistateButton> ZelChromeCastDefaultExpandedController::*;
};
struct ExpandedController_loadingView {
    using type =
        const std::shared_ptr<ZelLoadingViewDefault> ZelChromeCastDefaultExpandedController::*;
};
struct ExpandedController_closeButton {
    using type =
        const std::shared_ptr<platform::ui::Button> ZelChromeCastDefaultExpandedController::*;
};
// The three constraint aliases carry no `const`, unlike the view aliases above. A pointer to a
// const member does not convert to this type, so they would stop compiling if the controller
// declared these members const.
struct ExpandedController_contentViewHeightConstraint {
    using type = platform::ui::LayoutConstraintPtr ZelChromeCastDefaultExpandedController::*;
};
struct ExpandedController_contentViewLeadingConstraint {
    using type = platform::ui::LayoutConstraintPtr ZelChromeCastDefaultExpandedController::*;
};
struct ExpandedController_contentViewTrailingConstraint {
    using type = platform::ui::LayoutConstraintPtr ZelChromeCastDefaultExpandedController::*;
};
// The tags of all the classes sit in one namespace, hence the class prefix: `contentView` occurs
// for the expanded, mini and dialog controllers. The class is also part of the alias, so a mini
// tag cannot be bound to a member that only the expanded controller has.
struct MiniController_contentView {
    using type = const std::shared_ptr<platform::ui::View> ZelChromeCastDefaultMiniController::*;
};
struct MiniController_imageView {
    using type =
        const std::shared_ptr<platform::ui::ImageView> ZelChromeCastDefaultMiniController::*;
};
struct MiniController_titleLabel {
    using type = const std::shared_ptr<platform::ui::Label> ZelChromeCastDefaultMiniController::*;
};
struct MiniController_subtitleLabel {
    using type = const std::shared_ptr<platform::ui::Label> ZelChromeCastDefaultMiniController::*;
};
// The alias has to name the declared element type, `Control`, even if the object is of a more
// derived class. Shared pointers to related classes convert as values, but pointers to members of
// those types do not.
struct MiniController_expandControl {
    using type = const std::shared_ptr<platform::ui::Control> ZelChromeCastDefaultMiniController::*;
};
struct MiniController_progressBar {
    using type =
        const std::shared_ptr<platform::ui::ProgressView> ZelChromeCastDefaultMiniController::*;
};
struct MiniController_playPauseToggleButton {
    using type = const std::shared_ptr<ZelMultistateButton> ZelChromeCastDefaultMiniController::*;
};
struct DialogController_backgroundView {
    using type = const std::shared_ptr<platform::ui::View> ZelChromeCastDefaultDialogController::*;
};
struct DialogController_contentView {
    using type = const std::shared_ptr<platform::ui::View> ZelChromeCastDefaultDialogController::*;
};
struct DialogController_titleLabel {
    using type = const std::shared_ptr<platform::ui::Label> ZelChromeCastDefaultDialogController::*;
};
// The one alias of this controller without `const`, so its type leaves room for the collection
// view pointer to be assigned after construction.
struct DialogController_deviceCollectionView {
    using type =
        std::shared_ptr<platform::ui::CollectionView> ZelChromeCastDefaultDialogController::*;
};
// The video and volume elements have their own classes, so mixing up these two tags is a compile
// error rather than a wrong result.
struct DialogController_videoElement {
    using type = const std::shared_ptr<ZelChromeCastDialogViewControllerVideoElement>
        ZelChromeCastDefaultDialogController::*;
};
struct DialogController_volumeElement {
    using type = const std::shared_ptr<ZelChromeCastDialogViewControllerVolumeElement>
        ZelChromeCastDefaultDialogController::*;
};
struct DialogController_endStreamButton {
    using type =
        const std::shared_ptr<platform::ui::Button> ZelChromeCastDefaultDialogController::*;
};
// These tags address the dialog's view, not its controller. None of the four aliases is const, so
// the pointers may be empty or replaced during the view's life as far as their types tell.
struct DialogView_closeButton {
    using type = std::shared_ptr<platform::ui::Button> ZelChromeCastDefaultDialogView::*;
};
struct DialogView_titleLabel {
    using type = std::shared_ptr<platform::ui::Label> ZelChromeCastDefaultDialogView::*;
};
struct DialogView_endStreamButton {
    using type = std::shared_ptr<platform::ui::Button> ZelChromeCastDefaultDialogView::*;
};
struct DialogView_deviceCollectionView {
    using type = std::shared_ptr<platform::ui::CollectionView> ZelChromeCastDefaultDialogView::*;
};

} // namespace

// Naming a private member is legal here because the language skips access checks on the arguments
// of an explicit instantiation; the same expression in an ordinary function body would be
// rejected. The instantiations must also stay outside the unnamed namespace above, since an
// explicit instantiation has to appear in a namespace that encloses the template's own.
template struct test::PrivateMemberGrant<ExpandedController_backgroundView,
                                         &ZelChromeCastDefaultExpandedController::backgroundView_>;
template struct test::PrivateMemberGrant<ExpandedController_contentView,
                                         &ZelChromeCastDefaultExpandedController::contentView_>;
template struct test::PrivateMemberGrant<ExpandedController_imageView,
                                         &ZelChromeCastDefaultExpandedController::imageView_>;
template struct test::PrivateMemberGrant<ExpandedController_titleLabel,
                                         &ZelChromeCastDefaultExpandedController::titleLabel_>;
template struct test::PrivateMemberGrant<ExpandedController_subtitleLabel,
                                         &ZelChromeCastDefaultExpandedController::subtitleLabel_>;
template struct test::PrivateMemberGrant<ExpandedController_deviceLabel,
                                         &ZelChromeCastDefaultExpandedController::deviceLabel_>;
template struct test::PrivateMemberGrant<ExpandedController_progressSlider,
                                         &ZelChromeCastDefaultExpandedController::progressSlider_>;
template struct test::PrivateMemberGrant<
    ExpandedController_elapsedTimeLabel,
    &ZelChromeCastDefaultExpandedController::elapsedTimeLabel_>;
template struct test::PrivateMemberGrant<
    ExpandedController_durationTimeLabel,
    &ZelChromeCastDefaultExpandedController::durationTimeLabel_>;
template struct test::PrivateMemberGrant<
    ExpandedController_playPauseToggleButton,
    &ZelChromeCastDefaultExpandedController::playPauseToggleButton_>;
template struct test::PrivateMemberGrant<ExpandedController_muteButton,
                                         &ZelChromeCastDefaultExpandedController::muteButton_>;
template struct test::PrivateMemberGrant<ExpandedController_loadingView,
                                         &ZelChromeCastDefaultExpandedController::loadingView_>;
template struct test::PrivateMemberGrant<ExpandedController_closeButton,
                                         &ZelChromeCastDefaultExpandedController::closeButton_>;
// Height, leading and trailing have identical types, so only the names on the two argument lines
// show that a tag is tied to the right constraint.
template struct test::PrivateMemberGrant<
    ExpandedController_contentViewHeightConstraint,
    &ZelChromeCastDefaultExpandedController::contentViewHeightConstraint_>;
template struct test::PrivateMemberGrant<
    ExpandedController_contentViewLeadingConstraint,
    &ZelChromeCastDefaultExpandedController::contentViewLeadingConstraint_>;
template struct test::PrivateMemberGrant<
    ExpandedController_contentViewTrailingConstraint,
    &ZelChromeCastDefaultExpandedController::contentViewTrailingConstraint_>;
// The members are named directly, so renaming or removing one in the controller breaks the build
// at its instantiation instead of making a test fail at run time.
template struct test::PrivateMemberGrant<MiniController_contentView,
                                         &ZelChromeCastDefaultMiniController::contentView_>;
template struct test::PrivateMemberGrant<MiniController_imageView,
                                         &ZelChromeCastDefaultMiniController::imageView_>;
template struct test::PrivateMemberGrant<MiniController_titleLabel,
                                         &ZelChromeCastDefaultMiniController::titleLabel_>;
template struct test::PrivateMemberGrant<MiniController_subtitleLabel,
                                         &ZelChromeCastDefaultMiniController::subtitleLabel_>;
template struct test::PrivateMemberGrant<MiniController_expandControl,
                                         &ZelChromeCastDefaultMiniController::expandControl_>;
template struct test::PrivateMemberGrant<MiniController_progressBar,
                                         &ZelChromeCastDefaultMiniController::progressBar_>;
template struct test::PrivateMemberGrant<
    MiniController_playPauseToggleButton,
    &ZelChromeCastDefaultMiniController::playPauseToggleButton_>;
template struct test::PrivateMemberGrant<DialogController_backgroundView,
                                         &ZelChromeCastDefaultDialogController::backgroundView_>;
template struct test::PrivateMemberGrant<DialogController_contentView,
                                         &ZelChromeCastDefaultDialogController::contentView_>;
template struct test::PrivateMemberGrant<DialogController_titleLabel,
                                         &ZelChromeCastDefaultDialogController::titleLabel_>;
template struct test::PrivateMemberGrant<
    DialogController_deviceCollectionView,
    &ZelChromeCastDefaultDialogController::deviceCollectionView_>;
template struct test::PrivateMemberGrant<DialogController_videoElement,
                                         &ZelChromeCastDefaultDialogController::videoElement_>;
template struct test::PrivateMemberGrant<DialogController_volumeElement,
                                         &ZelChromeCastDefaultDialogController::volumeElement_>;
template struct test::PrivateMemberGrant<DialogController_endStreamButton,
                                         &ZelChromeCastDefaultDialogController::endStreamButton_>;
// `titleLabel_`, `endStreamButton_` and `deviceCollectionView_` exist in both the dialog
// controller and its view. They are separate pointers, even where both refer to one object, so the
// class named here decides which is read.
template struct test::PrivateMemberGrant<DialogView_closeButton,
                                         &ZelChromeCastDefaultDialogView::closeButton_>;
template struct test::PrivateMemberGrant<DialogView_titleLabel,
                                         &ZelChromeCastDefaultDialogView::titleLabel_>;
template struct test::PrivateMemberGrant<DialogView_endStreamButton,
                                         &ZelChromeCastDefaultDialogView::endStreamButton_>;
template struct test::PrivateMemberGrant<DialogView_deviceCollectionView,
                                         &ZelChromeCastDefaultDialogView::deviceCollectionView_>;

// The result is a reference to the owner's own pointer, not a copy, so it is valid only while the
// owner lives. For example, `backgroundView()` looks up `ExpandedController_backgroundView`, which
// stands for `backgroundView_`, and yields that member of `owner`.
const std::shared_ptr<platform::ui::View>& ExpandedControllerParts::backgroundView() const {
    return test::privateMember<ExpandedController_backgroundView>(owner);
}

const std::shared_ptr<platform::ui::View>& ExpandedControllerParts::contentView() const {
    return test::privateMember<ExpandedController_contentView>(owner);
}

const std::shared_ptr<platform::ui::ImageView>& ExpandedControllerParts::imageView() const {
    return test::privateMember<ExpandedController_imageView>(owner);
}

// Returning the wrong label tag would compile here, as with the other label accessors, so keep the
// method and tag names equal.
const std::shared_ptr<platform::ui::Label>& ExpandedControllerParts::titleLabel() const {
    return test::privateMember<ExpandedController_titleLabel>(owner);
}

const std::shared_ptr<platform::ui::Label>& ExpandedControllerParts::subtitleLabel() const {
    return test::privateMember<ExpandedController_subtitleLabel>(owner);
}

const std::shared_ptr<platform::ui::Label>& ExpandedControllerParts::deviceLabel() const {
    return test::privateMember<ExpandedController_deviceLabel>(owner);
}

const std::shared_ptr<ZelSlider>& ExpandedControllerParts::progressSlider() const {
    return test::privateMember<ExpandedController_progressSlider>(owner);
}

const std::shared_ptr<platform::ui::Label>& ExpandedControllerParts::elapsedTimeLabel() const {
    return test::privateMember<ExpandedController_elapsedTimeLabel>(owner);
}

const std::shared_ptr<platform::ui::Label>& ExpandedControllerParts::durationTimeLabel() const {
    return test::privateMember<ExpandedController_durationTimeLabel>(owner);
}

const std::shared_ptr<ZelMultistateButton>& ExpandedControllerParts::playPauseToggleButton() const {
    return test::privateMember<ExpandedController_playPauseToggleButton>(owner);
}

const std::shared_ptr<ZelMultistateButton>& ExpandedControllerParts::muteButton() const {
    return test::privateMember<ExpandedController_muteButton>(owner);
}

const std::shared_ptr<ZelLoadingViewDefault>& ExpandedControllerParts::loadingView() const {
    return test::privateMember<ExpandedController_loadingView>(owner);
}

const std::shared_ptr<platform::ui::Button>& ExpandedControllerParts::closeButton() const {
    return test::privateMember<ExpandedController_closeButton>(owner);
}

// A test that keeps this reference sees a constraint assigned later; one that copies the pointer
// keeps the old constraint object.
const platform::ui::LayoutConstraintPtr&
ExpandedControllerParts::contentViewHeightConstraint() const {
    return test::privateMember<ExpandedController_contentViewHeightConstraint>(owner);
}

const platform::ui::LayoutConstraintPtr&
ExpandedControllerParts::contentViewLeadingConstraint() const {
    return test::privateMember<ExpandedController_contentViewLeadingConstraint>(owner);
}

const platform::ui::LayoutConstraintPtr&
ExpandedControllerParts::contentViewTrailingConstraint() const {
    return test::privateMember<ExpandedController_contentViewTrailingConstraint>(owner);
}

const std::shared_ptr<platform::ui::View>& MiniControllerParts::contentView() const {
    return test::privateMember<MiniController_contentView>(owner);
}

// The return type must be the member's exact pointer type. With a base class instead, the
// conversion would create a temporary shared pointer and the returned reference would dangle.
const std::shared_ptr<platform::ui::ImageView>& MiniControllerParts::imageView() const {
    return test::privateMember<MiniController_imageView>(owner);
}

const std::shared_ptr<platform::ui::Label>& MiniControllerParts::titleLabel() const {
    return test::privateMember<MiniController_titleLabel>(owner);
}

const std::shared_ptr<platform::ui::Label>& MiniControllerParts::subtitleLabel() const {
    return test::privateMember<MiniController_subtitleLabel>(owner);
}

// Callers get the static type `Control`; anything specific to a derived class needs a cast in the
// test.
const std::shared_ptr<platform::ui::Control>& MiniControllerParts::expandControl() const {
    return test::privateMember<MiniController_expandControl>(owner);
}

const std::shared_ptr<platform::ui::ProgressView>& MiniControllerParts::progressBar() const {
    return test::privateMember<MiniController_progressBar>(owner);
}

const std::shared_ptr<ZelMultistateButton>& MiniControllerParts::playPauseToggleButton() const {
    return test::privateMember<MiniController_playPauseToggleButton>(owner);
}

const std::shared_ptr<platform::ui::View>& DialogControllerParts::backgroundView() const {
    return test::privateMember<DialogController_backgroundView>(owner);
}

const std::shared_ptr<platform::ui::View>& DialogControllerParts::contentView() const {
    return test::privateMember<DialogController_contentView>(owner);
}

const std::shared_ptr<platform::ui::Label>& DialogControllerParts::titleLabel() const {
    return test::privateMember<DialogController_titleLabel>(owner);
}

// No null check is made here: an empty pointer in the controller comes back as an empty pointer,
// and the test has to check it before use.
const std::shared_ptr<platform::ui::CollectionView>&
DialogControllerParts::deviceCollectionView() const {
    return test::privateMember<DialogController_deviceCollectionView>(owner);
}

const std::shared_ptr<ZelChromeCastDialogViewControllerVideoElement>&
DialogControllerParts::videoElement() const {
    return test::privateMember<DialogController_videoElement>(owner);
}

const std::shared_ptr<ZelChromeCastDialogViewControllerVolumeElement>&
DialogControllerParts::volumeElement() const {
    return test::privateMember<DialogController_volumeElement>(owner);
}

const std::shared_ptr<platform::ui::Button>& DialogControllerParts::endStreamButton() const {
    return test::privateMember<DialogController_endStreamButton>(owner);
}

// The close and end-stream buttons of the view have the same type, so a mistaken tag would go
// unnoticed until a test pressed the wrong one.
const std::shared_ptr<platform::ui::Button>& DialogViewParts::closeButton() const {
    return test::privateMember<DialogView_closeButton>(owner);
}

const std::shared_ptr<platform::ui::Label>& DialogViewParts::titleLabel() const {
    return test::privateMember<DialogView_titleLabel>(owner);
}

const std::shared_ptr<platform::ui::Button>& DialogViewParts::endStreamButton() const {
    return test::privateMember<DialogView_endStreamButton>(owner);
}

// Reads the view's own pointer; the accessor of the same name in `DialogControllerParts` reads the
// controller's. Comparing the two tells a test whether both hold the same collection view.
const std::shared_ptr<platform::ui::CollectionView>& DialogViewParts::deviceCollectionView() const {
    return test::privateMember<DialogView_deviceCollectionView>(owner);
}

} // namespace zel
