/*
 * Builds a media session over simulated media and records what it reports as lines of text. A test
 * adjusts the config, the factories or the master flag first, then calls start(), which resolves
 * the asset, creates the session and attaches the observer and the signals delegate. Both of those
 * write into one list, so the order between session events and passed-on signals can be checked.
 * Ad slots move only when the test tells the scripted provider to start or end them.
 */
#pragma once

#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelAnalyticsFactory.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/layers/ZelAdLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/layers/ZelPlayerLayerView.hpp"
#include "zel/providers/ZelAdvertisementProviderBase.hpp"
#include "zel/providers/ZelAdvertisementProviderFactory.hpp"
#include "zel/providers/ZelDRMProviderFactory.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/session/ZelMediaSessionControllerAVPlayer.hpp"
#include "zel/session/ZelURLAsset.hpp"
#include "zel/session/heartbeat/ZelHeartbeat.hpp"
#include "zel/testing/SimMediaFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zel::test {

using namespace zel::platform::av;

inline const std::string kSource = "https://media.example/show/index.m3u8";
// The config is created from kSource, while start() registers the media script under this address
// with its query.
inline const std::string kStreamUrl = kSource + "?dw=600";
inline const std::string kHeartbeatInit = "https://hb.example/init";
inline const std::string kHeartbeatValidate = "https://hb.example/validate";

// Gives the state's name followed by its details, such as "active playing". A suspended state adds
// the error code if it has an error and then "playOnResume" if that is set, and with neither it is
// the name alone.
inline std::string describe(const ZelMediaSessionState& state) {
    std::ostringstream text;
    text << toString(state);
    if (const auto* active = state.asActive())
        text << " " << toString(active->state);
    if (const auto* suspended = state.asSuspended())
        text << (suspended->error ? " " + std::to_string(suspended->error->code()) : "")
             << (suspended->playOnResume ? " playOnResume" : "");
    if (const auto* failure = state.asError())
        text << " " << failure->error.code();
    return text.str();
}

/// Writes every observer event as one line.
class RecordingObserver : public ZelMediaSessionObserver {
public:
    std::vector<std::string> events;
    std::function<void(ZelMediaSession&)> onStateChange;

    void didChangeState(ZelMediaSession& session, const ZelMediaSessionState& state) override {
        events.push_back("state " + describe(state));
        // The line is written before the callback runs, so the callback finds it in events, and
        // any state change it causes is listed after it. The check is needed because calling an
        // empty std::function throws.
        if (onStateChange)
            onStateChange(session);
    }
    void mediaSessionDidChangeOutputChannelTo(ZelMediaSession&,
                                              ZelMediaSessionOutputChannel c) override {
        events.push_back(std::string("output ") + toString(c));
    }
    void willClose(ZelMediaSession&) override { events.push_back("willClose"); }
    void didClose(ZelMediaSession&) override { events.push_back("didClose"); }
    void mediaSessionDidStartAdSlot(ZelMediaSession&,
                                    const std::vector<ZelAdvertisementItem>& items) override {
        events.push_back("adStart " + std::to_string(items.size()));
    }
    void mediaSessionDidEndAdSlot(ZelMediaSession&,
                                  const std::vector<ZelAdvertisementItem>& items) override {
        events.push_back("adEnd " + std::to_string(items.size()));
    }
    void willPlay(ZelMediaSession&) override { events.push_back("willPlay"); }
    void willPause(ZelMediaSession&) override { events.push_back("willPause"); }
    void videoReachedEnd(ZelMediaSession&) override { events.push_back("videoReachedEnd"); }
    void sessionReachedEnd(ZelMediaSession&) override { events.push_back("sessionReachedEnd"); }

    /// Events other than the frequent ones (position, buffer, loading, volume, output).
    std::vector<std::string> lifecycle() const {
        std::vector<std::string> result;
        // Dropping the output lines is enough, because this observer writes no lines for position,
        // buffer, loading or volume.
        for (const auto& e : events)
            if (e.rfind("output", 0) != 0)
                result.push_back(e);
        return result;
    }
};

/// The control binding's place: records the play/pause signals passed on.
class RecordingSignals : public ZelMediaPlaybackSignalsDelegate {
public:
    // Must be set before a play, pause or end signal arrives, since those handlers write through
    // it unchecked. The list belongs to someone else and has to outlive its use here.
    std::vector<std::string>* log = nullptr;
    void itemInitialized(const std::shared_ptr<ZelMediaPlaybackStreamData>&) override {}
    void positionDidChangeTo(float, float) override {}
    void livestreamSeekableRangeDidChangeTo(const LivestreamSeekableRange&) override {}
    void bufferDidChangeTo(float) override {}
    void volumeDidChangeTo(float) override {}
    void mutedDidChangeTo(bool, float) override {}
    void loadingDidChangeTo(bool) override {}
    void didReceivePlaySignal() override { log->push_back("delegate play"); }
    void didReceivePauseSignal() override { log->push_back("delegate pause"); }
    void didReceiveItemReachedEndSignal() override { log->push_back("delegate end"); }
    void outputChannelDidChangeTo(ZelMediaSessionOutputChannel) override {}
};

class RecordingCastConnection : public ZelChromeCastConnection {
public:
    // The fixture does not set this. A test that makes a connection points it at a list before
    // either disconnect call, for instance the observer's events to see the order among them.
    std::vector<std::string>* log = nullptr;
    void disconnect() override { log->push_back("cast disconnect"); }
    void disconnectAndStopCasting() override { log->push_back("cast stop"); }
};

/// Plays nothing itself: the test says when a slot starts and ends, as a real provider would
/// report them: the slot's completion runs while the provider is still in its ad state, just
/// before the end is reported.
class ScriptedAdProvider : public ZelAdvertisementProviderBase {
public:
    std::vector<std::vector<ZelAdvertisementItem>> requests;
    std::vector<std::string> unsupportedIds;
    ZelAdvertisementState adState = ZelAdvertisementState::playback;
    ZelAdvertisementState state() const override { return adState; }
    bool isAdTypeSupported(std::string_view id) const override {
        // Every ad type counts as supported until a test adds its id to unsupportedIds.
        return std::find(unsupportedIds.begin(), unsupportedIds.end(), id) == unsupportedIds.end();
    }
    void request(const std::vector<ZelAdvertisementItem>& items, Completion done) override {
        requests.push_back(items);
        // A new request replaces a completion that is still waiting, and the replaced one is not
        // run.
        completion_ = std::move(done);
    }
    /// The first ad of the last requested slot takes over the picture.
    void startSlot() {
        // The state changes before the delegate hears of the start, so a delegate that asks for
        // state() during the call gets the ad state. At least one request must have been made,
        // because the last one is read.
        adState = ZelAdvertisementState::ad;
        if (auto d = delegate())
            d->advertisementProviderDidStartSlot(*this, requests.back());
    }
    /// The slot is over; it reports the requested items unless told otherwise.
    void endSlot(std::optional<std::vector<ZelAdvertisementItem>> reported = std::nullopt) {
        // The member is emptied before the completion runs. A second endSlot() therefore does not
        // run it again, and a completion stored by a request made during the call is not wiped
        // out.
        if (auto done = std::exchange(completion_, nullptr))
            done();
        adState = ZelAdvertisementState::playback;
        // By now the state is back to playback, so the delegate sees the slot as over, unlike the
        // completion above. An empty list passed in still counts as given and is reported as it
        // is.
        if (auto d = delegate())
            d->advertisementProviderDidEndSlot(*this, reported ? *reported : requests.back());
    }
    // Ends the slot with an empty item list instead of the requested one, which also makes it work
    // when nothing was requested. A waiting completion still runs.
    void stop() override { endSlot(std::vector<ZelAdvertisementItem>{}); }

private:
    Completion completion_;
};

class SessionTest : public zel::test::SimMediaTest {
protected:
    std::shared_ptr<ZelPlayerConfig> config = ZelPlayerConfig::create(kSource);
    ZelStreamUrlProviderFactory urlFactory;
    ZelAdvertisementProviderFactory adFactory;
    ZelDRMProviderFactory drmFactory;
    ZelAnalyticsFactory analyticsFactory;
    std::shared_ptr<ZelLayerManager> layerManager = ZelLayerManager::create();
    std::shared_ptr<ZelURLAsset> asset;
    std::shared_ptr<ZelMediaSession> session;
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
    std::shared_ptr<RecordingSignals> signals = std::make_shared<RecordingSignals>();
    std::vector<std::string> log;
    /// The master flag handed to the next session; none by default.
    std::optional<platform::rx::Observable<bool>> isMaster;

    // Points the delegate's log into the observer's list to get one common order. A test that
    // swaps in another observer has to set this pointer again.
    SessionTest() { signals->log = &observer->events; }
    ~SessionTest() override {
        // The session is closed and dropped before the asset and layer manager it was given are
        // released. It is null if the test never called start().
        if (session)
            session->close();
        session.reset();
        if (asset)
            asset->release();
        layerManager->release();
        // The maker is static and would otherwise carry over into the next test.
        ZelChromeCastConnection::setMaker(nullptr);
    }

    /// A session over `script`, observed; initialised and loaded unless told otherwise.
    void start(SimMediaScript script = {}, bool initialize = true, bool runLoop = true) {
        // The script is registered before anything can ask for the stream.
        backend->script(kStreamUrl, script);
        asset = ZelURLAsset::create(config, urlFactory);
        asset->refresh();
        // Lets the refresh finish before the session is created. This run happens even when
        // runLoop is false, as that flag governs only the last one.
        sim.runUntilIdle();
        session = ZelMediaSession::create(asset, config, adFactory, drmFactory, analyticsFactory,
                                          layerManager, isMaster);
        // Observer and delegate are attached before initialize(), so what it reports is recorded
        // from the first step.
        session->add(observer);
        session->setDelegate(signals);
        if (initialize)
            session->initialize();
        if (runLoop)
            sim.runUntilIdle();
    }
    std::shared_ptr<SimMediaPlayer> player() const {
        // Both casts are unchecked: the session must exist, and its first controller must be the
        // AVPlayer one, holding a simulated player.
        auto channel = std::static_pointer_cast<ZelMediaSessionControllerAVPlayer>(
            session->sessionControllers().front());
        return std::static_pointer_cast<SimMediaPlayer>(channel->player());
    }
    std::string state() const { return describe(*session->state()); }
    void playing() {
        session->play();
        sim.runUntilIdle();
        // A failed ASSERT leaves only this helper, not the calling test, which carries on unless
        // it checks for the failure itself.
        ASSERT_EQ(state(), "active playing");
    }
    /// Sessions made from here on get a `ScriptedAdProvider`.
    void useScriptedAds() {
        adFactory.map[ZelAdvertisementClient::ima] = [] {
            return std::make_shared<ScriptedAdProvider>();
        };
    }
    ScriptedAdProvider& ads() const {
        // The cast is unchecked, so this is valid only for a session that was made after
        // useScriptedAds() and has a provider.
        return static_cast<ScriptedAdProvider&>(*session->advertisementProvider());
    }
    void enableHeartbeat(double interval = 30.0) {
        config->setHeartbeat(
            ZelHeartbeat::create(std::nullopt, platform::Url::parse(kHeartbeatInit),
                                 platform::Url::parse(kHeartbeatValidate), true, interval,
                                 std::nullopt, ZelUrlRequestMethod::get));
        // Scripts both endpoints along with the config: init answers 200 with the token "T1" in
        // its JSON, and validate answers 204 with no body.
        sim.http().reply("*", kHeartbeatInit, 200, R"({"data":"T1"})");
        sim.http().reply("*", kHeartbeatValidate, 204, "");
    }
};

inline SimMediaScript liveScript() {
    SimMediaScript script;
    // A live stream has no fixed length, which the script expresses as NaN. NaN is unequal even to
    // itself, so checks on this duration need std::isnan and not a comparison.
    script.duration = std::numeric_limits<double>::quiet_NaN();
    return script;
}

} // namespace zel::test
