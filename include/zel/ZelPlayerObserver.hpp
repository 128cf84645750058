#pragma once

#include "zel/ZelError.hpp"
#include "zel/ZelPlayerState.hpp"
#include "zel/modes/ZelPlayerModeState.hpp"

#include <memory>

namespace zel {

class ZelPlayer;
class ZelMediaSession;
class ZelPlayerConfig;
class ZelPlayerControlLayer;

/// The host's observer of a player; every event has an empty default.
class ZelPlayerObserver {
public:
    virtual ~ZelPlayerObserver() = default;
    virtual void zelPlayerDidChangeState(ZelPlayer&, const ZelPlayerState&) {}
    virtual void zelPlayerInitializesMediaSession(ZelPlayer&,
                                                  const std::shared_ptr<ZelMediaSession>&) {}
    virtual void zelPlayerDidActivateMediaSession(ZelPlayer&,
                                                  const std::shared_ptr<ZelMediaSession>&) {}
    virtual void zelPlayerDidCreateControlOverlay(ZelPlayer&,
                                                  const std::shared_ptr<ZelPlayerControlLayer>&) {}
    virtual void zelPlayerDidFailWith(ZelPlayer&, const ZelError&) {}
    virtual void zelPlayerWillChangePlayerModeState(ZelPlayer&, ZelPlayerModeState) {}
    virtual void zelPlayerDidChangePlayerModeState(ZelPlayer&, ZelPlayerModeState) {}
    virtual void zelPlayerWillReset(ZelPlayer&) {}
};

/// May replace a freshly loaded configuration; the one it returns is the one played.
class ZelPlayerConfigDelegate {
public:
    virtual ~ZelPlayerConfigDelegate() = default;
    virtual std::shared_ptr<ZelPlayerConfig>
    playerConfig(ZelPlayer& player, std::shared_ptr<ZelPlayerConfig> config) = 0;
};

/// Asked when the viewer taps the preview: false keeps the preview and starts nothing.
class ZelPreviewLayerDelegate {
public:
    virtual ~ZelPreviewLayerDelegate() = default;
    virtual bool shouldStartPlayback(ZelPlayer& player) = 0;
};

} // namespace zel
