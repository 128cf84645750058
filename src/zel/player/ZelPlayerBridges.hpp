/*
 * Lets the session, the mode and the control layers call back into a player without owning it.
 * Each adapter stores a weak pointer and locks it for the length of one call, so a call that
 * arrives after the player is gone is dropped or gets a neutral answer. ZelPlayer::setUp creates
 * all three, and as nested classes they may use the player's private members.
 */
#pragma once

#include "zel/ZelPlayer.hpp"
#include "zel/controls/ZelControlLayerPlayerAccess.hpp"
#include "zel/modes/ZelPlayerModeObserver.hpp"
#include "zel/session/ZelMediaSessionObserver.hpp"

namespace zel {

// Attached to each session in createMediaSession and removed in sessionReset before the session
// closes. The session argument is dropped, since the player has at most one current session.
class ZelPlayer::SessionBridge : public ZelMediaSessionObserver {
public:
    explicit SessionBridge(std::weak_ptr<ZelPlayer> player) : player_(std::move(player)) {}

    void mediaSessionDidChangeOutputChannelTo(ZelMediaSession&,
                                              ZelMediaSessionOutputChannel channel) override {
        if (auto player = player_.lock())
            player->mediaSessionDidChangeOutputChannelTo(channel);
    }

private:
    std::weak_ptr<ZelPlayer> player_;
};

// The two announcements before a change carry no mode to the player, while the two after it pass
// on the mode that changed.
class ZelPlayer::ModeBridge : public ZelPlayerModeObserver {
public:
    explicit ModeBridge(std::weak_ptr<ZelPlayer> player) : player_(std::move(player)) {}

    void willChangeToFullscreen(ZelPlayerMode&) override {
        if (auto player = player_.lock())
            player->willChangeToFullscreen();
    }
    void didChangeToFullscreen(ZelPlayerMode& mode) override {
        if (auto player = player_.lock())
            player->didChangeToFullscreen(mode);
    }
    void willChangeToInline(ZelPlayerMode&) override {
        if (auto player = player_.lock())
            player->willChangeToInline();
    }
    void didChangeToInline(ZelPlayerMode& mode) override {
        if (auto player = player_.lock())
            player->didChangeToInline(mode);
    }

private:
    std::weak_ptr<ZelPlayer> player_;
};

// Getters return null both when the player is gone and when the member is empty at that moment.
// mediaSession(), for example, is null from a reset until the next session is created, so callers
// should ask again instead of keeping a result.
class ZelPlayer::ControlsBridge : public ZelControlLayerPlayerAccess {
public:
    explicit ControlsBridge(std::weak_ptr<ZelPlayer> player) : player_(std::move(player)) {}
    std::shared_ptr<ZelPlayerMode> mode() const override {
        auto player = player_.lock();
        return player ? player->mode_ : nullptr;
    }
    void release() override {
        if (auto player = player_.lock())
            player->release();
    }
    std::shared_ptr<ZelLayerManager> layerManager() const override {
        auto player = player_.lock();
        return player ? player->layerManager_ : nullptr;
    }
    std::shared_ptr<ZelMediaSession> mediaSession() const override {
        auto player = player_.lock();
        return player ? player->mediaSession_ : nullptr;
    }
    std::shared_ptr<ZelPlayerConfig> config() const override {
        auto player = player_.lock();
        return player ? player->config_ : nullptr;
    }
    std::shared_ptr<ZelPlayerControlBinding> controlBinding() const override {
        auto player = player_.lock();
        return player ? player->controlBinding_ : nullptr;
    }
    void seekBy(double seconds) override {
        if (auto player = player_.lock())
            player->seekBy(seconds);
    }
    bool requestAccess(ZelFeatureType feature) const override {
        // With the player gone the answer is true; a refusal can only come from a living player.
        auto player = player_.lock();
        return !player || player->requestAccess(feature);
    }

private:
    std::weak_ptr<ZelPlayer> player_;
};

} // namespace zel
