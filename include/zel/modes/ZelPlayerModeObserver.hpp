#pragma once

namespace zel {

class ZelPlayerMode;

/// The five events of a mode; each has an empty default.
class ZelPlayerModeObserver {
public:
    virtual ~ZelPlayerModeObserver() = default;
    /// The mode has put the player view in place.
    virtual void didFinishPresenting(ZelPlayerMode& /*mode*/) {}
    virtual void willChangeToFullscreen(ZelPlayerMode& /*mode*/) {}
    virtual void didChangeToFullscreen(ZelPlayerMode& /*mode*/) {}
    virtual void willChangeToInline(ZelPlayerMode& /*mode*/) {}
    virtual void didChangeToInline(ZelPlayerMode& /*mode*/) {}
};

} // namespace zel
