// The peer reads the layer's private parts through explicit instantiations (exempt from access
// checks), so the shipped header names no test class.
#include "ZelPlayerControlLayer_TrialTestPeer.hpp"

#include "zel/controls/PlayerFadingHandler.hpp"
#include "zel/testing/PrivateMember.hpp"

namespace zel {

namespace {

// A tag type for one private member: type is the pointer to that member, and the tag is what
// privateMember is later asked with. To reach another member, add a tag, a grant below and an
// accessor.
struct M_controlBinding {
    using type = std::shared_ptr<ZelPlayerControlBinding> ZelPlayerControlLayer_Trial::*;
};
// Has no accessor of its own; the timer and the gesture recogniser are both read through it.
struct M_fadingHandler {
    using type = std::shared_ptr<PlayerFadingHandler> ZelPlayerControlLayer_Trial::*;
};
// The const belongs to the member's declaration and has to be repeated, since a pointer to a const
// member does not convert to one to a mutable member. It fixes which view is held; the view itself
// can still be changed.
struct M_contentView {
    using type = const std::shared_ptr<platform::ui::View> ZelPlayerControlLayer_Trial::*;
};
// Seven of the buttons share this pointer type, so the type alone could not tell them apart. The
// separate tag for each one does.
struct M_dismissButton {
    using type = const std::shared_ptr<ZelMultistateButton> ZelPlayerControlLayer_Trial::*;
};
struct M_playPauseToggleButton {
    using type = const std::shared_ptr<ZelMultistateButton> ZelPlayerControlLayer_Trial::*;
};
struct M_fullscreenButton {
    using type = const std::shared_ptr<ZelMultistateButton> ZelPlayerControlLayer_Trial::*;
};
struct M_progressSlider {
    using type = const std::shared_ptr<ZelSlider> ZelPlayerControlLayer_Trial::*;
};
struct M_elapsedTimeLabel {
    using type = const std::shared_ptr<platform::ui::Label> ZelPlayerControlLayer_Trial::*;
};
struct M_durationTimeLabel {
    using type = const std::shared_ptr<platform::ui::Label> ZelPlayerControlLayer_Trial::*;
};
struct M_livestreamOffsetLabel {
    using type = const std::shared_ptr<platform::ui::Label> ZelPlayerControlLayer_Trial::*;
};
struct M_liveButton {
    using type = const std::shared_ptr<ZelMultistateButton> ZelPlayerControlLayer_Trial::*;
};
struct M_seekBackButton {
    using type = const std::shared_ptr<ZelMultistateButton> ZelPlayerControlLayer_Trial::*;
};
struct M_seekForwardButton {
    using type = const std::shared_ptr<ZelMultistateButton> ZelPlayerControlLayer_Trial::*;
};
// Names the concrete class the layer declares, even where a test needs only what any view offers.
struct M_loadingView {
    using type = const std::shared_ptr<ZelLoadingViewDefault> ZelPlayerControlLayer_Trial::*;
};
struct M_muteButton {
    using type = const std::shared_ptr<ZelMultistateButton> ZelPlayerControlLayer_Trial::*;
};
struct M_volumeSlider {
    using type = const std::shared_ptr<ZelSlider> ZelPlayerControlLayer_Trial::*;
};
struct M_outputChannelLabel {
    using type = const std::shared_ptr<ZelMultistateLabel> ZelPlayerControlLayer_Trial::*;
};
struct M_titleLabel {
    using type = const std::shared_ptr<platform::ui::Label> ZelPlayerControlLayer_Trial::*;
};
// Not const, unlike the tags of the other controls: the layer may replace or clear this pointer
// during its life.
struct M_chromeCastButton {
    using type = std::shared_ptr<ZelCastButton> ZelPlayerControlLayer_Trial::*;
};
struct M_mpVolume {
    using type =
        const std::shared_ptr<platform::ui::SystemVolumeView> ZelPlayerControlLayer_Trial::*;
};
struct M_externalEventStackView {
    using type = const std::shared_ptr<platform::ui::StackView> ZelPlayerControlLayer_Trial::*;
};
// Mutable like the height constraint after it, so both tags leave out the const that most of the
// views carry.
struct M_centerButtonWidthConsraint {
    using type = platform::ui::LayoutConstraintPtr ZelPlayerControlLayer_Trial::*;
};
struct M_centerButtonHeightConsraint {
    using type = platform::ui::LayoutConstraintPtr ZelPlayerControlLayer_Trial::*;
};

} // namespace

// The private member may be named only here, as an argument of an explicit instantiation; the same
// expression inside an accessor would not compile. The grants stand outside the unnamed namespace
// because an explicit instantiation must appear in a namespace that encloses its template.
template struct test::PrivateMemberGrant<M_controlBinding,
                                         &ZelPlayerControlLayer_Trial::controlBinding_>;
template struct test::PrivateMemberGrant<M_fadingHandler,
                                         &ZelPlayerControlLayer_Trial::fadingHandler_>;
template struct test::PrivateMemberGrant<M_contentView, &ZelPlayerControlLayer_Trial::contentView_>;
template struct test::PrivateMemberGrant<M_dismissButton,
                                         &ZelPlayerControlLayer_Trial::dismissButton_>;
template struct test::PrivateMemberGrant<M_playPauseToggleButton,
                                         &ZelPlayerControlLayer_Trial::playPauseToggleButton_>;
template struct test::PrivateMemberGrant<M_fullscreenButton,
                                         &ZelPlayerControlLayer_Trial::fullscreenButton_>;
template struct test::PrivateMemberGrant<M_progressSlider,
                                         &ZelPlayerControlLayer_Trial::progressSlider_>;
template struct test::PrivateMemberGrant<M_elapsedTimeLabel,
                                         &ZelPlayerControlLayer_Trial::elapsedTimeLabel_>;
template struct test::PrivateMemberGrant<M_durationTimeLabel,
                                         &ZelPlayerControlLayer_Trial::durationTimeLabel_>;
template struct test::PrivateMemberGrant<M_livestreamOffsetLabel,
                                         &ZelPlayerControlLayer_Trial::livestreamOffsetLabel_>;
template struct test::PrivateMemberGrant<M_liveButton, &ZelPlayerControlLayer_Trial::liveButton_>;
// This grant and the next have the same member type, so exchanging their members would still
// compile and make the accessors return each other's button.
template struct test::PrivateMemberGrant<M_seekBackButton,
                                         &ZelPlayerControlLayer_Trial::seekBackButton_>;
template struct test::PrivateMemberGrant<M_seekForwardButton,
                                         &ZelPlayerControlLayer_Trial::seekForwardButton_>;
template struct test::PrivateMemberGrant<M_loadingView, &ZelPlayerControlLayer_Trial::loadingView_>;
template struct test::PrivateMemberGrant<M_muteButton, &ZelPlayerControlLayer_Trial::muteButton_>;
template struct test::PrivateMemberGrant<M_volumeSlider,
                                         &ZelPlayerControlLayer_Trial::volumeSlider_>;
template struct test::PrivateMemberGrant<M_outputChannelLabel,
                                         &ZelPlayerControlLayer_Trial::outputChannelLabel_>;
template struct test::PrivateMemberGrant<M_titleLabel, &ZelPlayerControlLayer_Trial::titleLabel_>;
template struct test::PrivateMemberGrant<M_chromeCastButton,
                                         &ZelPlayerControlLayer_Trial::chromeCastButton_>;
template struct test::PrivateMemberGrant<M_mpVolume, &ZelPlayerControlLayer_Trial::mpVolume_>;
template struct test::PrivateMemberGrant<M_externalEventStackView,
                                         &ZelPlayerControlLayer_Trial::externalEventStackView_>;
template struct test::PrivateMemberGrant<M_centerButtonWidthConsraint,
                                         &ZelPlayerControlLayer_Trial::centerButtonWidthConsraint_>;
template struct test::PrivateMemberGrant<
    M_centerButtonHeightConsraint, &ZelPlayerControlLayer_Trial::centerButtonHeightConsraint_>;

// Returns the layer's own member by reference, so it reads the current state: null once the layer
// was reset or taken out of the stack.
const std::shared_ptr<ZelPlayerControlBinding>&
ZelPlayerControlLayer_TrialTestPeer::controlBinding() const {
    return test::privateMember<M_controlBinding>(layer_);
}

// Null means that no countdown is running, as during external playback or after a reset. The
// handler is dereferenced without a check, so this relies on the layer keeping its handler even
// after its reset.
std::shared_ptr<platform::Timer> ZelPlayerControlLayer_TrialTestPeer::fadingTimer() const {
    return test::privateMember<M_fadingHandler>(layer_)->timer();
}

// Reads a field of the fading handler. The recogniser's view() tells who listens for taps: the
// content view while the controls are shown, the layer while they are hidden.
std::shared_ptr<platform::ui::TapGestureRecognizer>
ZelPlayerControlLayer_TrialTestPeer::gestureRecognizer() const {
    return test::privateMember<M_fadingHandler>(layer_)->contentViewGestureRecognizer;
}

// The view that fades and carries the backdrop, so the tests read alpha and background colour here
// and not on the layer.
const std::shared_ptr<platform::ui::View>&
ZelPlayerControlLayer_TrialTestPeer::contentView() const {
    return test::privateMember<M_contentView>(layer_);
}

const std::shared_ptr<ZelMultistateButton>&
ZelPlayerControlLayer_TrialTestPeer::dismissButton() const {
    return test::privateMember<M_dismissButton>(layer_);
}

// Besides taking taps, its frame shows the size chosen for the screen's traits.
const std::shared_ptr<ZelMultistateButton>&
ZelPlayerControlLayer_TrialTestPeer::playPauseToggleButton() const {
    return test::privateMember<M_playPauseToggleButton>(layer_);
}

const std::shared_ptr<ZelMultistateButton>&
ZelPlayerControlLayer_TrialTestPeer::fullscreenButton() const {
    return test::privateMember<M_fullscreenButton>(layer_);
}

// The tests send it touchDown and a release separately, because the time between them is what
// holds the controls.
const std::shared_ptr<ZelSlider>& ZelPlayerControlLayer_TrialTestPeer::progressSlider() const {
    return test::privateMember<M_progressSlider>(layer_);
}

const std::shared_ptr<platform::ui::Label>&
ZelPlayerControlLayer_TrialTestPeer::elapsedTimeLabel() const {
    return test::privateMember<M_elapsedTimeLabel>(layer_);
}

const std::shared_ptr<platform::ui::Label>&
ZelPlayerControlLayer_TrialTestPeer::durationTimeLabel() const {
    return test::privateMember<M_durationTimeLabel>(layer_);
}

// Shares its left inset of 10 with the elapsed time label.
const std::shared_ptr<platform::ui::Label>&
ZelPlayerControlLayer_TrialTestPeer::livestreamOffsetLabel() const {
    return test::privateMember<M_livestreamOffsetLabel>(layer_);
}

const std::shared_ptr<ZelMultistateButton>&
ZelPlayerControlLayer_TrialTestPeer::liveButton() const {
    return test::privateMember<M_liveButton>(layer_);
}

const std::shared_ptr<ZelMultistateButton>&
ZelPlayerControlLayer_TrialTestPeer::seekBackButton() const {
    return test::privateMember<M_seekBackButton>(layer_);
}

const std::shared_ptr<ZelMultistateButton>&
ZelPlayerControlLayer_TrialTestPeer::seekForwardButton() const {
    return test::privateMember<M_seekForwardButton>(layer_);
}

const std::shared_ptr<ZelLoadingViewDefault>&
ZelPlayerControlLayer_TrialTestPeer::loadingView() const {
    return test::privateMember<M_loadingView>(layer_);
}

const std::shared_ptr<ZelMultistateButton>&
ZelPlayerControlLayer_TrialTestPeer::muteButton() const {
    return test::privateMember<M_muteButton>(layer_);
}

const std::shared_ptr<ZelSlider>& ZelPlayerControlLayer_TrialTestPeer::volumeSlider() const {
    return test::privateMember<M_volumeSlider>(layer_);
}

// Also the tests' switch for the output channel: setting its multistate makes the layer show, hold
// or release its controls.
const std::shared_ptr<ZelMultistateLabel>&
ZelPlayerControlLayer_TrialTestPeer::outputChannelLabel() const {
    return test::privateMember<M_outputChannelLabel>(layer_);
}

// The label has a text but no superview, so a walk through the view tree would not find it.
const std::shared_ptr<platform::ui::Label>&
ZelPlayerControlLayer_TrialTestPeer::titleLabel() const {
    return test::privateMember<M_titleLabel>(layer_);
}

// The member behind this reference can change, so a caller that needs the same button across a
// teardown should copy the pointer.
const std::shared_ptr<ZelCastButton>&
ZelPlayerControlLayer_TrialTestPeer::chromeCastButton() const {
    return test::privateMember<M_chromeCastButton>(layer_);
}

const std::shared_ptr<platform::ui::SystemVolumeView>&
ZelPlayerControlLayer_TrialTestPeer::mpVolume() const {
    return test::privateMember<M_mpVolume>(layer_);
}

// A reference into the layer, not into the peer, so it may be kept after a temporary peer is gone,
// but not longer than the layer.
const std::shared_ptr<platform::ui::StackView>&
ZelPlayerControlLayer_TrialTestPeer::externalEventStackView() const {
    return test::privateMember<M_externalEventStackView>(layer_);
}

// Width and height are separate constraints with one accessor each; the centre button is square
// only if both get the same value, such as 65 and 65.
const platform::ui::LayoutConstraintPtr&
ZelPlayerControlLayer_TrialTestPeer::centerButtonWidthConstraint() const {
    return test::privateMember<M_centerButtonWidthConsraint>(layer_);
}

const platform::ui::LayoutConstraintPtr&
ZelPlayerControlLayer_TrialTestPeer::centerButtonHeightConstraint() const {
    return test::privateMember<M_centerButtonHeightConsraint>(layer_);
}

} // namespace zel
