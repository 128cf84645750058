/*
 * Runs a whole player against simulated media and a simulated clock, inside a host window with a
 * container view. A test makes a config, passes it to inlinePlayer, drives time through the
 * simulation and compares the observer's lines with what it expects. The same container, window,
 * rotation object and observer serve every player that the fixture makes, so the events of two
 * players in one test end up in one list.
 */
#pragma once

#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/modes/ZelPlayerRotation.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/ViewController.hpp"
#include "zel/platform/ui/Window.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/av/SimMediaPlayer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel::test {

/// Writes every player event as a line, in order.
class RecordingPlayerObserver : public ZelPlayerObserver {
public:
    std::vector<std::string> events;
    void zelPlayerDidChangeState(ZelPlayer&, const ZelPlayerState& s) override {
        events.push_back("state " + toString(s));
    }
    void zelPlayerInitializesMediaSession(ZelPlayer&,
                                          const std::shared_ptr<ZelMediaSession>&) override {
        events.push_back("initializesMediaSession");
    }
    void zelPlayerDidActivateMediaSession(ZelPlayer&,
                                          const std::shared_ptr<ZelMediaSession>&) override {
        events.push_back("didActivateMediaSession");
    }
    void zelPlayerDidFailWith(ZelPlayer&, const ZelError& e) override {
        events.push_back("didFailWith " + std::to_string(e.code()));
    }
    void zelPlayerWillReset(ZelPlayer&) override { events.push_back("willReset"); }
    /// The events after the last "willReset" (the ones of the current road).
    std::vector<std::string> sinceLastReset() const {
        // The search runs backwards, and base() of the match points to the element just after it.
        // From "a", "willReset", "b" the result is "b" alone. Without any "willReset" the search
        // ends at rend(), whose base() is begin(), so the full list comes back.
        auto last = std::find(events.rbegin(), events.rend(), "willReset");
        return {last.base(), events.end()};
    }
};

/// A phone in portrait with the host's window, a container view, the simulated media backend
/// and a virtual loop.
class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() : backend(sim.media()) {
        platform::ui::Application::shared().reset();
        host = platform::ui::ViewController::create();
        appWindow = platform::ui::Window::create();
        appWindow->setRootViewController(host);
        appWindow->makeKeyAndVisible();
        container = platform::ui::View::create();
        container->setFrame({0, 0, 375, 211});
        host->view()->addSubview(container);
    }
    ~PlayerTest() override { platform::ui::Application::shared().reset(); }

    // Both flags default to true, so a test that wants a stream not marked live has to pass false
    // for live.
    std::shared_ptr<ZelPlayerConfig> vodConfig(bool autoplay = true, bool live = true,
                                               const std::string& url = streamUrl) {
        auto config = ZelPlayerConfig::create(url);
        config->playbackOptions()->autoplay = autoplay;
        config->status()->isLive = live;
        return config;
    }

    std::shared_ptr<ZelPlayer> inlinePlayer(std::shared_ptr<ZelPlayerConfigConvertible> config) {
        auto player = ZelPlayerBuilder::shared().createInlinePlayer(
            std::move(config), ZelPlayer::ModeSettings::Inline(true, container, appWindow),
            rotation);
        // The observer joins once the builder has returned, so events sent during construction are
        // not in its list.
        player->add(observer);
        return player;
    }

    void releaseAndSettle(const std::shared_ptr<ZelPlayer>& player) {
        player->release();
        // Moves the simulated clock one second on, so that work which the release leaves to the
        // loop and which falls due in that time runs before the test checks the outcome.
        sim.advance(1.0);
    }

    static constexpr const char* streamUrl = "https://cdn.example.com/vod/master.m3u8";

    // Has to stay above backend, because members are initialised in declaration order and the
    // constructor fills backend from sim.media(). It is also destroyed after the members below it.
    SimPlatform sim;
    std::shared_ptr<platform::av::SimMediaBackend> backend;
    std::shared_ptr<platform::ui::ViewController> host;
    platform::ui::WindowPtr appWindow;
    platform::ui::ViewPtr container;
    std::shared_ptr<ZelPlayerRotation> rotation = ZelPlayerRotation::create();
    std::shared_ptr<RecordingPlayerObserver> observer = std::make_shared<RecordingPlayerObserver>();
};

} // namespace zel::test
