#pragma once

#include "zel/ZelPlayer.hpp"
#include "zel/controls/ZelControlBindingPlayerAccess.hpp"
#include "zel/modes/ZelPlayerModeObserver.hpp"
#include "zel/session/ZelMediaSessionObserver.hpp"

namespace zel {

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

class ZelPlayer::ControlBindingBridge : public ZelControlBindingPlayerAccess {
public:
    explicit ControlBindingBridge(std::weak_ptr<ZelPlayer> player) : player_(std::move(player)) {}
    std::shared_ptr<ZelPlayerMode> mode() const override {
        auto player = player_.lock();
        return player ? player->mode() : nullptr;
    }
    void release() override {
        if (auto player = player_.lock())
            player->release();
    }
    std::shared_ptr<ZelLayerManager> layerManager() const override {
        auto player = player_.lock();
        return player ? player->layerManager() : nullptr;
    }

private:
    std::weak_ptr<ZelPlayer> player_;
};

} // namespace zel
