/*
 * Drives the simulated audio session through the calls an app would make and reads its state back.
 * Accepted settings must be readable afterwards, while a refusal armed by a test makes the next
 * call fail and leaves the earlier state standing. A route change takes effect at once, but its
 * observers hear of it only when the simulated main loop runs. The volume stream needs no such
 * run.
 */
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/av/AudioSession.hpp"
#include "zel/testing/SimMediaFixture.hpp"
#include "zel/testing/platform/av/SimAudioSession.hpp"

#include <any>

namespace zel::test {
namespace {

using namespace platform::av;

using AudioSessionTest = SimMediaTest;

TEST_F(AudioSessionTest, recordsCategoryAndActivationAndReportsRefusals) {
    auto session = SimAudioSession::shared();
    namespace O = AudioSessionCategoryOptions;
    // Four flags combine to 0x66, which is 0x40 + 0x20 + 0x04 + 0x02, so a changed or overlapping
    // constant shows up here before the session is involved.
    const auto options =
        O::duckOthers | O::allowBluetooth | O::allowBluetoothA2DP | O::allowAirPlay;
    EXPECT_EQ(options, 0x66u);
    EXPECT_TRUE(session->setCategory(AudioSessionCategory::playback,
                                     AudioSessionMode::moviePlayback, options));
    EXPECT_TRUE(session->setActive(true));
    EXPECT_EQ(session->category(), AudioSessionCategory::playback);
    EXPECT_EQ(session->mode(), AudioSessionMode::moviePlayback);
    EXPECT_EQ(session->categoryOptions(), 0x66u);
    EXPECT_TRUE(session->isActive());

    // The refusal has to be armed before the call it is meant for. That call returns false, hands
    // the reason out through the optional last argument and leaves the category at playback.
    session->failNextCategoryChange({MediaErrorCode::unknown, "busy"});
    std::optional<MediaError> error;
    EXPECT_FALSE(session->setCategory(AudioSessionCategory::ambient, AudioSessionMode::defaultMode,
                                      0, &error));
    EXPECT_EQ(error->description, "busy");
    EXPECT_EQ(session->category(), AudioSessionCategory::playback);
    // Deactivation can be refused too, and the session then stays active.
    session->failNextActivation({MediaErrorCode::unknown, "no"});
    EXPECT_FALSE(session->setActive(false));
    EXPECT_TRUE(session->isActive());
}

TEST_F(AudioSessionTest, routeChangeIsPostedOnTheMainLoop) {
    auto session = SimAudioSession::shared();
    EXPECT_EQ(session->currentRoute().outputs.front().portType, AudioPortType::builtInSpeaker);
    std::vector<AudioRouteChangeReason> reasons;
    platform::NotificationCenter::defaultCenter().addObserver(
        AudioSession::kRouteChangeNotification, nullptr, [&](const platform::Notification& n) {
            // The cast needs the exact type stored under "reason"; another type or a missing key
            // throws instead of recording a wrong reason.
            reasons.push_back(std::any_cast<AudioRouteChangeReason>(n.userInfo.at("reason")));
        });

    AudioRoute tv{{{AudioPortType::hdmi, "TV"}, {AudioPortType::airPlay, "Living room"}}};
    session->simulateRouteChange(tv);
    EXPECT_EQ(session->currentRoute(), tv);
    // The new route is already readable, yet no observer has run: delivery waits for the loop.
    EXPECT_TRUE(reasons.empty());
    sim.runUntilIdle();
    EXPECT_EQ(reasons,
              std::vector<AudioRouteChangeReason>{AudioRouteChangeReason::newDeviceAvailable});
}

TEST_F(AudioSessionTest, outputVolumeIsAStream) {
    auto session = SimAudioSession::shared();
    auto volumes = record(session->outputVolumeObservable());
    session->simulateOutputVolume(0.8f);
    // The 0.5 reached the recorder on subscribing, before any change was simulated.
    EXPECT_EQ(*volumes, (std::vector<float>{0.5f, 0.8f}));
}

} // namespace
} // namespace zel::test
