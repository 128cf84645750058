/*
 * Binds one control of each of eleven kinds to a single binding, then sends playback signals and
 * player-mode callbacks to its observers and compares the controls with an expected text. The text
 * covers the whole set at once, so a signal that also disturbs an unrelated control fails its row.
 * Rows do not build on each other, because the controls are put back to a common start before each
 * signal. Two further tests cover observers that have no modifier and signals sent from another
 * thread.
 */
#include "ControlBindingTestSupport.hpp"
#include "ControlLooks.hpp"

#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelPlayerControlBindingObservers.hpp"
#include "zel/controls/ZelPlayerControlViewModifier.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace zel;
using namespace zel::platform;
using namespace zel::test;

namespace {

// Holds one control for each kind under test and keeps them alive for the whole test. A control
// added here also needs a place in describe() and a field in every expected string.
struct Bound {
    std::shared_ptr<ZelMultistateButton> play = ZelMultistateButton::create();
    std::shared_ptr<ZelMultistateButton> pause = ZelMultistateButton::create();
    std::shared_ptr<ZelMultistateButton> toggle = ZelMultistateButton::create();
    std::shared_ptr<ui::Label> duration = ui::Label::create();
    std::shared_ptr<ZelSlider> progress = ZelSlider::create({0, 0, 200, 30});
    std::shared_ptr<ui::ProgressView> progressView = ui::ProgressView::create();
    std::shared_ptr<ZelLoadingViewDefault> loading = ZelLoadingViewDefault::create();
    std::shared_ptr<ZelMultistateButton> mute = ZelMultistateButton::create();
    std::shared_ptr<ZelSlider> volume = ZelSlider::create({0, 0, 100, 30});
    std::shared_ptr<ZelMultistateLabel> output = ZelMultistateLabel::create();
    std::shared_ptr<ZelMultistateButton> fullscreen = ZelMultistateButton::create();

    /// Every control's look, and the progress slider's buffer and enabled flag.
    std::string describe() const {
        std::string text;
        // The order of this list is the order of the fields in the expected strings, so moving an
        // entry breaks every row.
        for (const auto& view : std::vector<std::shared_ptr<ui::View>>{
                 play, pause, toggle, duration, progress, progressView, loading, mute, volume,
                 output, fullscreen})
            text += look(*view) + "|";
        char buffer[32];
        // A slider without a buffer value prints as "buffer -1.00", which cannot be confused with
        // a buffer that is set to 0.
        std::snprintf(buffer, sizeof buffer, "buffer %.2f", progress->bufferValue().value_or(-1));
        return text + buffer;
    }
};

} // namespace

TEST(ZelPlayerControlBindingObserversTest, EachSignalUpdatesItsKinds) {
    SimPlatform sim;
    auto target = RecordingPlaybackTarget::vod(125.0f);
    // The start text still shows 1.00 for the volume slider, so neither binding the target nor
    // itemInitialized copies this 0.5 into the slider. Only the volume and mute signals move it.
    target->data->setVolume(0.5f);
    auto binding = ZelPlayerControlBinding::create();
    Bound c;
    binding->bindPlayButton(c.play);
    binding->bindPauseButton(c.pause);
    binding->bindPlayPauseToggle(c.toggle);
    binding->bindDurationTimeLabel(c.duration);
    binding->bindProgressSlider(c.progress);
    binding->bindProgressView(c.progressView);
    binding->bindLoadingView(c.loading);
    binding->bindMuteButton(c.mute);
    binding->bindVolumeSlider(c.volume);
    binding->bindOutputChannelLabel(c.output);
    binding->bindFullscreenToggleButton(c.fullscreen);
    // The controls are bound before the target, so this call has to bring controls that are
    // already bound in line with it. It does not connect the signals; bindProvider does that.
    binding->bindControlable(target);
    binding->bindProvider(target);
    // Everything below is sent through the target's delegate, so the test stops here if that is
    // not the binding's own observers.
    ASSERT_EQ(target->delegate(), binding->observers());
    auto& signals = *target->delegate();
    // The mode says full screen throughout. That separates the callbacks: willChangeToInline shows
    // inline in spite of it, while didFinishPresenting shows full screen because it takes the
    // state from the mode.
    auto mode = StubMode::create(ZelPlayerModeState::fullscreen);

    // Fields: play, pause, toggle, duration, progress, progress view, loading, mute, volume,
    // output, fullscreen, buffer.
    const std::string start = "paused|paused off|paused|00:00|0.00|0.00|stopped|unmuted|1.00|"
                              "avPlayer|inline|buffer 0.00";
    ASSERT_EQ(c.describe(), start);
    // One signal and the complete text expected after it. The lambdas capture locals by reference
    // and run later in the loop, within the same scope.
    struct Row {
        const char* signal;
        std::function<void()> send;
        std::string expected;
    };
    // Each expected text differs from the start only in what the signal may touch. The item's 125
    // s give 02:05 in the duration label; a position of 0.4 moves the slider and the progress view
    // but not the duration; the buffer reaches the slider alone. Muting shows 0.00 whatever volume
    // comes with it, and unmuting brings that volume, 0.80, back. The end signal changes only the
    // toggle, to videoEnded.
    const std::vector<Row> rows = {
        {"itemInitialized", [&] { signals.itemInitialized(target->data); },
         "paused|paused off|paused|02:05|0.00|0.00|stopped|unmuted|1.00|avPlayer|inline|buffer "
         "0.00"},
        {"position", [&] { signals.positionDidChangeTo(0.4f, 50.0f); },
         "paused|paused off|paused|00:00|0.40|0.40|stopped|unmuted|1.00|avPlayer|inline|buffer "
         "0.00"},
        {"live window empty",
         [&] {
             // A window from 0 to 0 has nothing to seek in, so the slider is switched off but
             // keeps its value.
             signals.livestreamSeekableRangeDidChangeTo({0, 0});
         },
         "paused|paused off|paused|00:00|0.00 off|0.00|stopped|unmuted|1.00|avPlayer|inline|buffer "
         "0.00"},
        {"live window",
         [&] {
             // A window of 90 s leaves the slider enabled, and no label or position changes with
             // it.
             signals.livestreamSeekableRangeDidChangeTo({0, 90});
         },
         start},
        {"buffer", [&] { signals.bufferDidChangeTo(0.7f); },
         "paused|paused off|paused|00:00|0.00|0.00|stopped|unmuted|1.00|avPlayer|inline|buffer "
         "0.70"},
        {"volume", [&] { signals.volumeDidChangeTo(0.25f); },
         "paused|paused off|paused|00:00|0.00|0.00|stopped|unmuted|0.25|avPlayer|inline|buffer "
         "0.00"},
        {"volume 0", [&] { signals.volumeDidChangeTo(0.0f); },
         "paused|paused off|paused|00:00|0.00|0.00|stopped|muted|0.00|avPlayer|inline|buffer 0.00"},
        {"muted", [&] { signals.mutedDidChangeTo(true, 0.8f); },
         "paused|paused off|paused|00:00|0.00|0.00|stopped|muted|0.00|avPlayer|inline|buffer 0.00"},
        {"unmuted", [&] { signals.mutedDidChangeTo(false, 0.8f); },
         "paused|paused off|paused|00:00|0.00|0.00|stopped|unmuted|0.80|avPlayer|inline|buffer "
         "0.00"},
        {"loading", [&] { signals.loadingDidChangeTo(true); },
         "paused|paused off|paused|00:00|0.00|0.00|animating|unmuted|1.00|avPlayer|inline|buffer "
         "0.00"},
        {"play", [&] { signals.didReceivePlaySignal(); },
         "playing off|playing|playing|00:00|0.00|0.00|stopped|unmuted|1.00|avPlayer|inline|buffer "
         "0.00"},
        {"pause", [&] { signals.didReceivePauseSignal(); }, start},
        {"end", [&] { signals.didReceiveItemReachedEndSignal(); },
         "paused|paused off|videoEnded|00:00|0.00|0.00|stopped|unmuted|1.00|avPlayer|inline|buffer "
         "0.00"},
        {"seeking and tracks and ad tags",
         [&] {
             // None of these four signals has an effect on the bound controls, so they can share
             // one row.
             signals.seekingDidStart();
             signals.seekingDidEnd();
             signals.availableAudioTracks({});
             signals.adTagTrigger({});
         },
         start},
        {"output",
         [&] { signals.outputChannelDidChangeTo(ZelMediaSessionOutputChannel::chromeCast); },
         "paused|paused off|paused|00:00|0.00|0.00|stopped|unmuted|1.00|chromeCast|inline|buffer "
         "0.00"},
        {"will fullscreen", [&] { binding->observers()->willChangeToFullscreen(*mode); },
         "paused|paused off|paused|00:00|0.00|0.00|stopped|unmuted|1.00|avPlayer|fullscreen|buffer "
         "0.00"},
        {"did fullscreen", [&] { binding->observers()->didChangeToFullscreen(*mode); }, start},
        {"will inline",
         [&] {
             // Full screen comes first so that the button has something to return from; starting
             // at inline, the second call alone would show no difference.
             binding->observers()->willChangeToFullscreen(*mode);
             binding->observers()->willChangeToInline(*mode);
         },
         start},
        {"did inline", [&] { binding->observers()->didChangeToInline(*mode); }, start},
        {"finished presenting, full screen",
         [&] { binding->observers()->didFinishPresenting(*mode); },
         "paused|paused off|paused|00:00|0.00|0.00|stopped|unmuted|1.00|avPlayer|fullscreen|buffer "
         "0.00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.signal);
        // Back to the start, then the one signal.
        binding->modifier()->updatePlayPauseButtons(false);
        // The end row leaves videoEnded here and the itemInitialized row leaves 02:05 in the
        // duration label, so both are set back directly on the controls.
        c.toggle->setMultiState(ZelMultistateButtonState::paused);
        c.duration->setText("00:00");
        binding->modifier()->updateProgressElements(0.0f);
        // Undoes the empty live window, which leaves the slider switched off; setting the position
        // to 0 is a separate matter.
        binding->modifier()->enableProgressSliders();
        c.progress->setBufferValue(0.0f);
        // One call restores two fields: the slider goes to 1.00 and the mute button to unmuted,
        // which matters after the volume 0 and muted rows.
        binding->modifier()->updateVolumeControls(1.0f);
        binding->modifier()->updateLoadingViews(false);
        binding->modifier()->updateOutputChannelLabels(ZelMediaSessionOutputChannel::avPlayer);
        c.fullscreen->setMultiState(ZelMultistateButtonState::inline_);
        // Catches a row whose effect is not undone above. It is an ASSERT because a wrong start
        // would make the comparisons that follow meaningless, while a failed EXPECT lets the
        // remaining rows run.
        ASSERT_EQ(c.describe(), start);
        row.send();
        EXPECT_EQ(c.describe(), row.expected);
    }
}

TEST(ZelPlayerControlBindingObserversTest, WithoutModifierNothingHappens) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto toggle = ZelMultistateButton::create();
    binding->bindPlayPauseToggle(toggle);
    // These observers are constructed on their own and not by a binding, so no modifier is set.
    // The signals must be ignored without a crash, and the toggle of the other binding must stay
    // as it was.
    ZelPlayerControlBindingObservers lone;
    lone.didReceivePlaySignal();
    lone.didReceiveItemReachedEndSignal();
    EXPECT_EQ(toggle->multiState(), ZelMultistateButtonState::paused);
}

// The suite name ends in DeathTest so that googletest runs it before the other suites, when few
// threads exist.
TEST(ZelPlayerControlBindingObserversDeathTest, SignalsOffTheMainLoopStopDebugBuilds) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled into debug builds only";
#else
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto observers = binding->observers();
    // The statement runs in a child process, which is expected to die with this text on its error
    // output. The test process carries on, so a second signal can be checked below.
    EXPECT_DEATH(std::thread([&] { observers->didReceivePlaySignal(); }).join(),
                 "didReceivePlaySignal called off the main loop");
    EXPECT_DEATH(std::thread([&] { observers->positionDidChangeTo(0.5f, 1.0f); }).join(),
                 "positionDidChangeTo called off the main loop");
#endif
}
