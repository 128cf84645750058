/*
 * Provides cast tests with a delegate that logs connection callbacks as text and a fixture that
 * runs casting against one simulated receiver. The fixture starts casting, adds the receiver and
 * drains the simulation, so a test body begins with that work done. From there connect() opens a
 * session through the shared session manager, and status() builds a media report that a test can
 * send from the receiver. Results arrive through the simulation, so it has to run before a test
 * reads them. The connection and channel makers are process-wide and are cleared when the fixture
 * goes.
 */
#pragma once

#include "zel/cast/ZelChromeCast.hpp"
#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/cast/Device.hpp"
#include "zel/platform/cast/MediaInformation.hpp"
#include "zel/platform/cast/Session.hpp"
#include "zel/platform/cast/SessionManager.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"
#include "zel/session/ZelChromeCastPlaybackChannel.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel::test {

/// Writes each of the ten connection callbacks as a line.
class RecordingConnectionDelegate : public ZelChromeCastConnectionDelegate {
public:
    // Lines are kept in order of arrival, so comparing the whole list checks order and count
    // together.
    std::vector<std::string> events;

    // The device must not be null, as its ID becomes part of the line: the fixture's receiver
    // gives "castDeviceFound tv".
    void castDeviceFound(ZelChromeCastConnection&,
                         const std::shared_ptr<const platform::cast::Device>& d) override {
        events.push_back("castDeviceFound " + d->deviceID);
    }
    void castDeviceLost(ZelChromeCastConnection&,
                        const std::shared_ptr<const platform::cast::Device>& d) override {
        events.push_back("castDeviceLost " + d->deviceID);
    }
    // The session argument is dropped, so a line tells that a session started but not which one.
    void sessionDidStart(ZelChromeCastConnection&,
                         const std::shared_ptr<ZelChromeCastSession>&) override {
        events.push_back("sessionDidStart");
    }
    void sessionDidEnd(ZelChromeCastConnection&,
                       const std::shared_ptr<ZelChromeCastSession>&) override {
        events.push_back("sessionDidEnd");
    }
    void castSessionDidStart(ZelChromeCastConnection&,
                             const std::shared_ptr<platform::cast::CastSession>&) override {
        events.push_back("castSessionDidStart");
    }
    void castSessionWillEnd(ZelChromeCastConnection&,
                            const std::shared_ptr<platform::cast::CastSession>&) override {
        events.push_back("castSessionWillEnd");
    }
    void castSessionDidEnd(ZelChromeCastConnection&,
                           const std::shared_ptr<platform::cast::CastSession>&) override {
        events.push_back("castSessionDidEnd");
    }
    void castingStarted(ZelChromeCastConnection&) override { events.push_back("castingStarted"); }
    void castingEnded(ZelChromeCastConnection&) override { events.push_back("castingEnded"); }
    // Only the ID is written: status(1) gives "mediaStatus 1", whether it is playing or idle.
    void chromecastConnectionDidUpdateMediaStatus(ZelChromeCastConnection&,
                                                  const platform::cast::MediaStatus& s) override {
        events.push_back("mediaStatus " + std::to_string(s.mediaSessionID));
    }
};

/// The simulated platform with casting started for "APP" and one discovered device "tv".
class CastTest : public ::testing::Test {
protected:
    CastTest() {
        ZelChromeCast::setupChromeCast("APP");
        tv = sim.cast().addDevice("tv", "Living room");
        sim.runUntilIdle();
    }
    // This body runs before the members are destroyed, so the makers are cleared while the
    // simulated platform still exists.
    ~CastTest() override {
        ZelChromeCastConnection::setMaker(nullptr);
        ZelChromeCastPlaybackChannel::setMaker(nullptr);
    }

    platform::cast::SessionManager& manager() {
        return platform::cast::CastContext::sharedInstance()->sessionManager();
    }
    // A failed ASSERT here leaves only this method, not the calling test. The current session is
    // checked after the run because startSession only begins the connection.
    void connect() {
        ASSERT_TRUE(manager().startSession(tv->device()));
        sim.runUntilIdle();
        ASSERT_TRUE(manager().currentCastSession());
    }
    // The idle reason decides the player state, so the two cannot contradict each other: status(1)
    // is playing, while any reason other than none makes it idle.
    static platform::cast::MediaStatus status(std::int64_t mediaSessionID,
                                              platform::cast::MediaPlayerIdleReason reason =
                                                  platform::cast::MediaPlayerIdleReason::none) {
        platform::cast::MediaStatus s;
        s.mediaSessionID = mediaSessionID;
        s.playerState = reason == platform::cast::MediaPlayerIdleReason::none
                            ? platform::cast::MediaPlayerState::playing
                            : platform::cast::MediaPlayerState::idle;
        s.idleReason = reason;
        return s;
    }

    // Declared before `tv`, so the platform is built first and outlives the fixture's hold on the
    // receiver.
    SimPlatform sim;
    std::shared_ptr<platform::cast::SimReceiver> tv;
};

} // namespace zel::test
