#pragma once

#include "zel/platform/av/UrlAsset.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/av/SimMediaPlayer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zel::test {

/// The simulated platform, with its media backend at hand.
class SimMediaTest : public ::testing::Test {
protected:
    SimMediaTest() : backend(sim.media()) {}

    std::shared_ptr<platform::av::SimMediaPlayer> makePlayer() {
        return std::static_pointer_cast<platform::av::SimMediaPlayer>(backend->makePlayer());
    }
    /// A player with the item of `url` current, made ready.
    std::shared_ptr<platform::av::SimMediaPlayer>
    readyPlayer(const std::string& url, platform::av::SimMediaScript script = {}) {
        backend->script(url, std::move(script));
        auto player = makePlayer();
        player->replaceCurrentItem(platform::av::PlayerItem::create(backend->makeUrlAsset(url)));
        sim.runUntilIdle();
        return player;
    }

    /// Collects every value of a stream until the test ends.
    template <class T>
    std::shared_ptr<std::vector<T>> record(const platform::rx::Observable<T>& stream) {
        auto values = std::make_shared<std::vector<T>>();
        subscriptions.push_back(stream.subscribe([values](const T& v) { values->push_back(v); }));
        return values;
    }

    void TearDown() override {
        for (auto& s : subscriptions)
            s->dispose();
    }

    SimPlatform sim;
    std::shared_ptr<platform::av::SimMediaBackend> backend;
    std::vector<platform::rx::DisposablePtr> subscriptions;
};

} // namespace zel::test
