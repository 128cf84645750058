/*
 * Gives tests a read-only way to reach the parts of a cast controller or dialog view without
 * owning it. Overloads of one function wrap an object in a small struct holding just a reference
 * to it, and the struct's accessors hand out the parts by constant reference. The argument's
 * static type picks the struct, so the same call works for each wrapped class. Nothing here
 * extends a lifetime: the wrapped object must outlive the struct.
 */
#pragma once

#include "zel/cast/ZelChromeCastDefaultDialogController.hpp"
#include "zel/cast/ZelChromeCastDefaultDialogView.hpp"
#include "zel/cast/ZelChromeCastDefaultExpandedController.hpp"
#include "zel/cast/ZelChromeCastDefaultMiniController.hpp"

namespace zel {

// The parts of the default cast controllers and dialog view that their tests look at:
// `parts(*controller).titleLabel()`.

struct ExpandedControllerParts {
    // A reference member: copies of the struct look at the same object, and the struct cannot be
    // assigned to another one.
    const ZelChromeCastDefaultExpandedController& owner;
    // The constant reference keeps a caller from replacing the pointer, not from changing the view
    // it points to. Copy the pointer to share ownership beyond this call.
    const std::shared_ptr<platform::ui::View>& backgroundView() const;
    const std::shared_ptr<platform::ui::View>& contentView() const;
    const std::shared_ptr<platform::ui::ImageView>& imageView() const;
    const std::shared_ptr<platform::ui::Label>& titleLabel() const;
    const std::shared_ptr<platform::ui::Label>& subtitleLabel() const;
    const std::shared_ptr<platform::ui::Label>& deviceLabel() const;
    const std::shared_ptr<ZelSlider>& progressSlider() const;
    const std::shared_ptr<platform::ui::Label>& elapsedTimeLabel() const;
    const std::shared_ptr<platform::ui::Label>& durationTimeLabel() const;
    const std::shared_ptr<ZelMultistateButton>& playPauseToggleButton() const;
    const std::shared_ptr<ZelMultistateButton>& muteButton() const;
    const std::shared_ptr<ZelLoadingViewDefault>& loadingView() const;
    const std::shared_ptr<platform::ui::Button>& closeButton() const;
    /// The phone's stored constraints; none on other devices.
    const platform::ui::LayoutConstraintPtr& contentViewHeightConstraint() const;
    const platform::ui::LayoutConstraintPtr& contentViewLeadingConstraint() const;
    const platform::ui::LayoutConstraintPtr& contentViewTrailingConstraint() const;
};
// Found by argument-dependent lookup from other namespaces too, since the controller's class lives
// in this one. A reference to a base class matches no overload, so callers need the concrete type.
inline ExpandedControllerParts parts(const ZelChromeCastDefaultExpandedController& owner) {
    return {owner};
}

struct MiniControllerParts {
    const ZelChromeCastDefaultMiniController& owner;
    const std::shared_ptr<platform::ui::View>& contentView() const;
    const std::shared_ptr<platform::ui::ImageView>& imageView() const;
    const std::shared_ptr<platform::ui::Label>& titleLabel() const;
    const std::shared_ptr<platform::ui::Label>& subtitleLabel() const;
    const std::shared_ptr<platform::ui::Control>& expandControl() const;
    const std::shared_ptr<platform::ui::ProgressView>& progressBar() const;
    const std::shared_ptr<ZelMultistateButton>& playPauseToggleButton() const;
};
inline MiniControllerParts parts(const ZelChromeCastDefaultMiniController& owner) {
    // Aggregate initialisation binds the reference straight to the caller's object; adding a
    // constructor or a field before it would change what this means.
    return {owner};
}

struct DialogControllerParts {
    const ZelChromeCastDefaultDialogController& owner;
    const std::shared_ptr<platform::ui::View>& backgroundView() const;
    const std::shared_ptr<platform::ui::View>& contentView() const;
    const std::shared_ptr<platform::ui::Label>& titleLabel() const;
    const std::shared_ptr<platform::ui::CollectionView>& deviceCollectionView() const;
    const std::shared_ptr<ZelChromeCastDialogViewControllerVideoElement>& videoElement() const;
    const std::shared_ptr<ZelChromeCastDialogViewControllerVolumeElement>& volumeElement() const;
    const std::shared_ptr<platform::ui::Button>& endStreamButton() const;
};
inline DialogControllerParts parts(const ZelChromeCastDefaultDialogController& owner) {
    return {owner};
}

struct DialogViewParts {
    // The dialog view has its own struct because it shares accessor names with the dialog
    // controller: whichever object is passed decides whose title label is read.
    const ZelChromeCastDefaultDialogView& owner;
    const std::shared_ptr<platform::ui::Button>& closeButton() const;
    const std::shared_ptr<platform::ui::Label>& titleLabel() const;
    const std::shared_ptr<platform::ui::Button>& endStreamButton() const;
    const std::shared_ptr<platform::ui::CollectionView>& deviceCollectionView() const;
};
inline DialogViewParts parts(const ZelChromeCastDefaultDialogView& owner) {
    return {owner};
}

} // namespace zel
