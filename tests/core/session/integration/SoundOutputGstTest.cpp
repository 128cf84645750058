// What a viewer hears: the media session plays the two-rendition stream (English at 440 Hz,
// German at 880 Hz) through the GStreamer backend into the system's output, here a null sink
// of a PulseAudio server the test starts for itself, and the test listens to the sink's
// monitor.
#include "zel/config/ZelAnalyticsFactory.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/platform/Log.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/av/PlayerItem.hpp"
#include "zel/platform/av/UrlAsset.hpp"
#include "zel/providers/ZelAdvertisementProviderFactory.hpp"
#include "zel/providers/ZelDRMProviderFactory.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"
#include "zel/session/ZelMediaPlaybackStreamData.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelURLAsset.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/ToneAmplitude.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"
#include "zel/testing/platform/av/PulseTestServer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

// Its own namespace: a test batch may compile this file together with others that have helpers
// of the same names.
namespace zel::sound_output_test {

using namespace zel::platform::av;

namespace {

constexpr double kEnglish = 440.0;
constexpr double kGerman = 880.0;
// The stream's tones are a sine at an eighth of full scale; silence is far below this.
constexpr double kSilence = 0.002;
// Long enough for a clean reading of either tone, short enough to follow a change.
constexpr double kWindowSeconds = 0.3;

double amplitudeAt(const std::vector<float>& samples, double frequency) {
    return test::toneAmplitude(samples, frequency, test::PulseTestServer::kRecordingRate);
}

double rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float sample : samples)
        sum += double(sample) * sample;
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

// `frequency` stands out of the window: ten times (20 dB) above the other tone and above the
// neighbours a wrong pitch or noise would fill.
bool toneStandsOut(const std::vector<float>& samples, double frequency) {
    const double at = amplitudeAt(samples, frequency);
    double others = 0.0;
    for (double other : {kEnglish, kGerman, 330.0, 550.0, 660.0, 1100.0})
        if (other != frequency)
            others = std::max(others, amplitudeAt(samples, other));
    return at > 0.02 && at > 10.0 * others;
}

class Observer : public ZelMediaSessionObserver {
public:
    std::vector<std::vector<ZelMediaAudioTrack>> tracks;
    std::vector<ZelMediaSessionOutputChannel> outputs;
    void availableAudioTracks(ZelMediaSession&, const std::vector<ZelMediaAudioTrack>& t) override {
        tracks.push_back(t);
    }
    void mediaSessionDidChangeOutputChannelTo(ZelMediaSession&,
                                              ZelMediaSessionOutputChannel channel) override {
        outputs.push_back(channel);
    }
};

class SoundOverGstreamer : public ::testing::Test {
protected:
    static constexpr const char* kSpeakers = "zel_speakers";
    static constexpr const char* kHeadphones = "zel_headphones";

    void SetUp() override {
        std::string error;
        pulse = test::PulseTestServer::start(
            {{kSpeakers, ""}, {kHeadphones, "device.form_factor=headphone"}}, error);
        ASSERT_TRUE(pulse) << "the test's own PulseAudio server did not start: " << error;
        ::setenv("PULSE_SERVER", pulse->address().c_str(), 1);
        // The backend's default: the system's output.
        gst = std::make_unique<test::GstTestPlatform>(test::HlsTestMedia::folder(),
                                                      GstMediaBackend::Options{});
        ASSERT_TRUE(gst->backend->playsSound()) << pulse->log();
        speakers = pulse->record(kSpeakers);
        ASSERT_TRUE(speakers) << "parec did not start";
    }

    void TearDown() override {
        if (session)
            session->close();
        session.reset();
        if (layerManager)
            layerManager->release();
        layerManager.reset();
        asset.reset();
        if (gst)
            gst->stop();
        gst.reset();
        speakers.reset();
        pulse.reset();
        ::unsetenv("PULSE_SERVER");
    }

    bool waitUntil(const std::function<bool()>& done, double seconds) {
        return gst->waitUntil(done, seconds);
    }

    float position() const { return session->streamData()->positionSeconds(); }

    void startPlaying() {
        auto config = ZelPlayerConfig::create(gst->server->url("/alt/master.m3u8"));
        asset = ZelURLAsset::create(config, urls);
        asset->refresh();
        ASSERT_TRUE(waitUntil([&] { return asset->state()->value().isValid(); }, 5));
        layerManager = ZelLayerManager::create();
        session =
            ZelMediaSession::create(asset, config, ads, drm, analytics, layerManager, std::nullopt);
        session->add(observer);
        session->initialize();
        ASSERT_TRUE(waitUntil([&] { return !observer->tracks.empty(); }, 15));
        ASSERT_EQ(observer->tracks.back().size(), 2u);
        session->play();
        ASSERT_TRUE(waitUntil([&] { return position() > 0.5f; }, 10));
    }

    /// The next window of what `recording` heard, while the main loop runs.
    std::vector<float> listen(const test::MonitorRecording& recording) {
        const auto from = recording.size();
        waitUntil([] { return false; }, kWindowSeconds);
        return recording.samples(from, recording.size());
    }

    /// Listens window after window until `heard` holds of one, at most `seconds`.
    bool hears(const test::MonitorRecording& recording,
               const std::function<bool(const std::vector<float>&)>& heard, double seconds) {
        const int windows = static_cast<int>(seconds / kWindowSeconds);
        for (int i = 0; i < windows; ++i)
            if (heard(listen(recording)))
                return true;
        return false;
    }

    /// The level once it has settled: two windows in a row within 10 % of each other.
    double settledLevel(const test::MonitorRecording& recording) {
        double last = rms(listen(recording));
        for (int i = 0; i < 20; ++i) {
            const double now = rms(listen(recording));
            if (std::abs(now - last) <= 0.1 * std::max(now, last))
                return (now + last) / 2;
            last = now;
        }
        return last;
    }

    std::unique_ptr<test::PulseTestServer> pulse;
    std::unique_ptr<test::GstTestPlatform> gst;
    std::unique_ptr<test::MonitorRecording> speakers;
    ZelStreamUrlProviderFactory urls;
    ZelAdvertisementProviderFactory ads;
    ZelDRMProviderFactory drm;
    ZelAnalyticsFactory analytics;
    std::shared_ptr<ZelLayerManager> layerManager;
    std::shared_ptr<ZelURLAsset> asset;
    std::shared_ptr<ZelMediaSession> session;
    std::shared_ptr<Observer> observer = std::make_shared<Observer>();
};

} // namespace

TEST_F(SoundOverGstreamer, EachAudioTrackIsHeardAtItsPitchWhilePositionKeepsTime) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    ASSERT_TRUE(observer->tracks.back()[0].isSelected);
    EXPECT_TRUE(hears(
        *speakers, [](auto& s) { return toneStandsOut(s, kEnglish); }, 5))
        << "English plays at 440 Hz";

    // The position is read from the system's sink now: it follows the clock.
    const float before = position();
    const double wallBefore = gst->loop->now();
    waitUntil([] { return false; }, 1.0);
    const double elapsed = gst->loop->now() - wallBefore;
    EXPECT_NEAR(position() - before, elapsed, 0.3);

    session->selectAudioTrack(observer->tracks.back()[1]);
    EXPECT_TRUE(hears(
        *speakers, [](auto& s) { return toneStandsOut(s, kGerman); }, 8))
        << "German plays at 880 Hz after its selection";
    EXPECT_TRUE(session->streamData()->audioTracks()->at(1).isSelected);
}

TEST_F(SoundOverGstreamer, MuteSilencesAndVolumeScalesTheAmplitude) {
    ASSERT_NO_FATAL_FAILURE(startPlaying());
    ASSERT_TRUE(hears(
        *speakers, [](auto& s) { return toneStandsOut(s, kEnglish); }, 5));
    const double full = settledLevel(*speakers);
    ASSERT_GT(full, 0.05);

    session->mute();
    EXPECT_TRUE(hears(
        *speakers, [](auto& s) { return rms(s) < kSilence; }, 3))
        << "muted, the sink hears nothing";
    EXPECT_TRUE(session->streamData()->isMuted());

    // The volume is linear in amplitude (playbin3's, handed to the sink's stream volume), and
    // a positive volume unmutes.
    session->changeVolume(0.5f);
    ASSERT_TRUE(hears(
        *speakers, [](auto& s) { return rms(s) > kSilence; }, 3));
    const double half = settledLevel(*speakers);
    EXPECT_NEAR(half / full, 0.5, 0.1) << "full " << full << ", at 0.5: " << half;
    RecordProperty("amplitudeRatioAtHalfVolume", std::to_string(half / full));
    EXPECT_FALSE(session->streamData()->isMuted());

    session->changeVolume(0.0f);
    EXPECT_TRUE(hears(
        *speakers, [](auto& s) { return rms(s) < kSilence; }, 3))
        << "volume 0 mutes";
}

TEST_F(SoundOverGstreamer, TheRouteIsTheDefaultOutputAndFollowsItsChange) {
    auto audio = AudioSession::shared();
    ASSERT_EQ(audio->currentRoute().outputs.size(), 1u);
    EXPECT_EQ(audio->currentRoute().outputs[0].portName, kSpeakers);
    EXPECT_EQ(audio->currentRoute().outputs[0].portType, AudioPortType::builtInSpeaker);

    ASSERT_NO_FATAL_FAILURE(startPlaying());
    std::vector<AudioRouteChangeReason> reasons;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        AudioSession::kRouteChangeNotification, audio.get(), [&](const platform::Notification& n) {
            reasons.push_back(std::any_cast<AudioRouteChangeReason>(n.userInfo.at("reason")));
        });
    const auto outputsBefore = observer->outputs.size();

    auto headphones = pulse->record(kHeadphones);
    ASSERT_TRUE(headphones);
    ASSERT_TRUE(pulse->pactl({"set-default-sink", kHeadphones}));
    ASSERT_TRUE(waitUntil([&] { return !reasons.empty(); }, 5)) << "no route change was posted";
    EXPECT_EQ(reasons, std::vector{AudioRouteChangeReason::override});
    ASSERT_EQ(audio->currentRoute().outputs.size(), 1u);
    EXPECT_EQ(audio->currentRoute().outputs[0].portName, kHeadphones);
    EXPECT_EQ(audio->currentRoute().outputs[0].portType, AudioPortType::headphones);
    // The playback channel re-evaluated its output: still the local one.
    ASSERT_TRUE(waitUntil([&] { return observer->outputs.size() > outputsBefore; }, 5));
    EXPECT_EQ(observer->outputs.back(), ZelMediaSessionOutputChannel::avPlayer);
    // The sound is not tied to a device: it moved with the default output.
    EXPECT_TRUE(hears(
        *headphones, [](auto& s) { return toneStandsOut(s, kEnglish); }, 5));

    // The headphones go away: the server falls back on the speakers.
    std::string modules;
    ASSERT_TRUE(pulse->pactl({"list", "short", "modules"}, &modules));
    std::istringstream lines(modules);
    std::string headphonesModule;
    for (std::string line; std::getline(lines, line);)
        if (line.find(std::string("sink_name=") + kHeadphones) != std::string::npos)
            headphonesModule = line.substr(0, line.find('\t'));
    ASSERT_FALSE(headphonesModule.empty()) << modules;
    ASSERT_TRUE(pulse->pactl({"unload-module", headphonesModule}));
    ASSERT_TRUE(waitUntil([&] { return reasons.size() == 2; }, 5)) << "no route change was posted";
    EXPECT_EQ(reasons.back(), AudioRouteChangeReason::oldDeviceUnavailable);
    ASSERT_EQ(audio->currentRoute().outputs.size(), 1u);
    EXPECT_EQ(audio->currentRoute().outputs[0].portName, kSpeakers);
    EXPECT_TRUE(hears(
        *speakers, [](auto& s) { return toneStandsOut(s, kEnglish); }, 5));
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

namespace {

// No sound server and no ALSA device: the backend still plays, and says so once.
class SoundWithoutOutput : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            std::filesystem::temp_directory_path() / ("zel-no-sound-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // A server that is not there, and an ALSA configuration that defines no device, so
        // that a machine's own sound card cannot answer either.
        ::setenv("PULSE_SERVER", ("unix:" + (folder / "none").string()).c_str(), 1);
        std::ofstream(folder / "asound.conf") << "\n";
        ::setenv("ALSA_CONFIG_PATH", (folder / "asound.conf").c_str(), 1);
        platform::LogSink::setShared(log);
        gst = std::make_unique<test::GstTestPlatform>(test::HlsTestMedia::folder(),
                                                      GstMediaBackend::Options{});
    }

    void TearDown() override {
        if (player)
            player->replaceCurrentItem(nullptr);
        player.reset();
        if (gst)
            gst->stop();
        gst.reset();
        platform::LogSink::setShared(nullptr);
        ::unsetenv("PULSE_SERVER");
        ::unsetenv("ALSA_CONFIG_PATH");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::size_t audioWarnings() const {
        std::size_t count = 0;
        for (const auto& entry : log->entries())
            count += entry.message.find("audio output") != std::string::npos;
        return count;
    }

    std::filesystem::path folder;
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    std::unique_ptr<test::GstTestPlatform> gst;
    std::shared_ptr<MediaPlayer> player;
};

} // namespace

TEST_F(SoundWithoutOutput, ItemsPlayOnSilentlyWithOneWarning) {
    EXPECT_FALSE(gst->backend->playsSound());
    EXPECT_TRUE(AudioSession::shared()->currentRoute().outputs.empty());
    EXPECT_EQ(audioWarnings(), 1u);

    player = gst->backend->makePlayer();
    for (int item = 0; item < 2; ++item) {
        player->replaceCurrentItem(
            PlayerItem::create(gst->backend->makeUrlAsset(gst->server->url("/alt/master.m3u8"))));
        player->play();
        ASSERT_TRUE(gst->waitUntil([&] { return player->currentTime() > 1.0; }, 15))
            << "item " << item << " plays without sound";
        EXPECT_FALSE(player->currentItem()->error());
    }
    const auto entries = log->entries();
    const auto atLevel = [&](platform::LogLevel level) {
        return std::count_if(entries.begin(), entries.end(),
                             [&](auto& e) { return e.level == level; });
    };
    EXPECT_EQ(audioWarnings(), 1u) << "told once per backend, not per item";
    EXPECT_EQ(atLevel(platform::LogLevel::error) + atLevel(platform::LogLevel::fault), 0);
}

} // namespace zel::sound_output_test
