#pragma once

#include "zel/ZelObservable.hpp"
#include "zel/modes/ZelPlayerModeObserver.hpp"
#include "zel/modes/ZelPlayerModeState.hpp"
#include "zel/platform/ui/Geometry.hpp"
#include "zel/platform/ui/Orientation.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

struct ZelLogObject;

/// An extra animation the host runs with every change of mode.
struct ZelPlayerModeStateChangeAnimation {
    /// Who added the entry (the player passes itself); nothing reads it.
    const void* sender = nullptr;
    /// Called inside the change's animation block with the state entered, the player view's
    /// frame for that state and the duration in seconds.
    std::function<void(ZelPlayerModeState, platform::ui::Rect, double)> animation;
    /// Called when that block has finished.
    std::function<void(ZelPlayerModeState, platform::ui::Rect)> onCompletion;
};

/// How a player shows its view: inline in the host's container or in a window of its own.
/// The player makes one mode, drives it through the operations below and hears back through
/// `ZelPlayerModeObserver`s, held weakly.
class ZelPlayerMode : public ZelObservable<ZelPlayerModeObserver>,
                      public std::enable_shared_from_this<ZelPlayerMode> {
public:
    ~ZelPlayerMode() override = default;
    ZelPlayerMode(const ZelPlayerMode&) = delete;
    ZelPlayerMode& operator=(const ZelPlayerMode&) = delete;

    virtual ZelPlayerModeState state() const { return ZelPlayerModeState::inline_; }

    std::vector<ZelPlayerModeStateChangeAnimation> stateChangeAnimations;

    virtual void
    receivedFullscreenChangeRequest(std::optional<platform::ui::InterfaceOrientation> target) {
        (void)target;
    }
    virtual void isMaster(bool master) { (void)master; }
    virtual void suspend() {}
    virtual void resume() {}
    virtual void reset() { stateChangeAnimations.clear(); }
    /// The base does nothing and never calls the completion.
    virtual void release(std::function<void()> completion) { (void)completion; }

protected:
    ZelPlayerMode() = default;

    /// Logs `text` at info level, then tells every observer.
    void notify(const ZelLogObject& log, const char* text,
                void (ZelPlayerModeObserver::*event)(ZelPlayerMode&));
};

} // namespace zel
