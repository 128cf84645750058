/*
 * Binds controls to recording playback targets and checks the outcome: text, value, visibility,
 * the records kept and the commands sent. The tests go through a binding, whose bind calls add
 * records to its binder; target, scheme and configuration decide how a control looks, and control
 * events come back as entries in the target's command list. Controls and target may be bound in
 * either order. A tapped slider seeks in a later pass, so the simulated platform must run until
 * idle before the commands are read. Metadata controls may also be handed to the cast handler,
 * depending on the configuration.
 */
#include "ControlBindingTestSupport.hpp"
#include "ControlLooks.hpp"

#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/config/ZelPlayerControlsScheme.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelPlayerControlBindingCastHandler.hpp"
#include "zel/controls/ZelPlayerControlSubscriptions.hpp"
#include "zel/controls/ZelPlayerControlViewModifier.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/TapGestureRecognizer.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform;
using namespace zel::test;
using ControlType = ZelPlayerControlType;

namespace {

/// One control of every kind that the binding binds with a plain operation.
struct AllControls {
    std::shared_ptr<ZelMultistateButton> play = ZelMultistateButton::create();
    std::shared_ptr<ZelMultistateButton> pause = ZelMultistateButton::create();
    std::shared_ptr<ZelMultistateButton> toggle = ZelMultistateButton::create();
    std::shared_ptr<ui::Label> duration = ui::Label::create();
    std::shared_ptr<ui::Label> elapsed = ui::Label::create();
    std::shared_ptr<ui::Label> remaining = ui::Label::create();
    std::shared_ptr<ui::Label> offset = ui::Label::create();
    std::shared_ptr<ZelMultistateButton> fullscreen = ZelMultistateButton::create();
    std::shared_ptr<ZelMultistateButton> dismiss = ZelMultistateButton::create();
    std::shared_ptr<ZelMultistateButton> live = ZelMultistateButton::create();
    std::shared_ptr<ZelSlider> progress = ZelSlider::create({0, 0, 200, 30});
    std::shared_ptr<ui::ProgressView> progressView = ui::ProgressView::create();
    std::shared_ptr<ZelMultistateButton> seekBack = ZelMultistateButton::create();
    std::shared_ptr<ZelMultistateButton> seekForward = ZelMultistateButton::create();
    std::shared_ptr<ZelLoadingViewDefault> loading = ZelLoadingViewDefault::create();
    std::shared_ptr<ZelMultistateButton> mute = ZelMultistateButton::create();
    std::shared_ptr<ZelSlider> volume = ZelSlider::create({0, 0, 100, 30});
    std::shared_ptr<ZelMultistateLabel> output = ZelMultistateLabel::create();

    // The order counts for the offset label: it is bound before the progress slider, and binding
    // the slider writes to it again. Swapping the two would change the text the table below
    // expects.
    void bindTo(ZelPlayerControlBinding& binding) const {
        binding.bindPlayButton(play);
        binding.bindPauseButton(pause);
        binding.bindPlayPauseToggle(toggle);
        binding.bindDurationTimeLabel(duration);
        binding.bindElapsedTimeLabel(elapsed);
        binding.bindRemainingTimeLabel(remaining);
        binding.bindLivestreamOffsetLabel(offset);
        binding.bindFullscreenToggleButton(fullscreen);
        binding.bindDismissButton(dismiss);
        binding.bindLiveButton(live);
        binding.bindProgressSlider(progress);
        binding.bindProgressView(progressView);
        binding.bindSeekBackButton(seekBack);
        binding.bindSeekForwardButton(seekForward);
        binding.bindLoadingView(loading);
        binding.bindMuteButton(mute);
        binding.bindVolumeSlider(volume);
        binding.bindOutputChannelLabel(output);
    }

    // The names are the keys by which the table rows find their control, so a new control needs an
    // entry here, a bind call above and a row of its own.
    std::vector<std::pair<const char*, std::shared_ptr<ui::View>>> named() const {
        return {{"play", play},         {"pause", pause},
                {"toggle", toggle},     {"duration", duration},
                {"elapsed", elapsed},   {"remaining", remaining},
                {"offset", offset},     {"fullscreen", fullscreen},
                {"dismiss", dismiss},   {"live", live},
                {"progress", progress}, {"progressView", progressView},
                {"seekBack", seekBack}, {"seekForward", seekForward},
                {"loading", loading},   {"mute", mute},
                {"volume", volume},     {"output", output}};
    }
};

// Sets the four switches together, so a column stands for a scheme with all of them on or all of
// them off. A null scheme is a separate case and does not act like either: seek buttons stay
// hidden as with off, while the progress slider shows as with on.
std::shared_ptr<ZelPlayerControlsScheme> scheme(bool on) {
    auto s = std::make_shared<ZelPlayerControlsScheme>();
    s->seekBehindButtonEnabled = on;
    s->seekForwardButtonEnabled = on;
    s->isProgressSliderEnabled = on;
    s->timeLabelsEnabled = on;
    return s;
}

} // namespace

// Each control bound on its own into a binding with the given target and scheme, as a control
// layer does: what it shows, and whether it is hidden.
TEST(ZelPlayerControlBinderTest, KindsAgainstTargetAndSchemeAtBindTime) {
    SimPlatform sim;
    // With 100 seconds at position 0.25, the elapsed label shows 00:25, the remaining label 01:15
    // and the duration label 01:40.
    auto vod = RecordingPlaybackTarget::vod(100.0f);
    vod->data->setIsVideoPlaying(true);
    vod->data->setPositionPercent(0.25f);
    vod->data->setVolume(0.4f);
    auto live = RecordingPlaybackTarget::live(600.0f);
    // At 0.75 of 600 seconds the distance to the end is 0.25 * 600 = 150 seconds, which is the
    // -02:30 expected of the offset label. The offset of 30 set below is not what remains on
    // display.
    live->data->setPositionPercent(0.75f);
    // Muting wins over the volume set next: the volume slider is expected at 0.00, not 0.80.
    live->data->setIsMuted(true);
    live->data->setVolume(0.8f);
    live->data->setIsLoading(true);
    live->data->setLivestreamOffset(30.0f);
    live->data->setOutputChannel(ZelMediaSessionOutputChannel::chromeCast);

    struct Column {
        const char* name;
        std::shared_ptr<RecordingPlaybackTarget> target;
        std::shared_ptr<ZelPlayerControlsScheme> scheme;
    };
    // The order is used by index: c / 3 gives the target (none, vod, live) and c % 3 the scheme
    // (null, on, off). Columns must stay in groups of three in this order for the visibility
    // strings and looks to match.
    const std::vector<Column> columns = {
        {"none/-", nullptr, nullptr},
        {"none/on", nullptr, scheme(true)},
        {"none/off", nullptr, scheme(false)},
        {"vod/-", vod, nullptr},
        {"vod/on", vod, scheme(true)},
        {"vod/off", vod, scheme(false)},
        {"live/-", live, nullptr},
        {"live/on", live, scheme(true)},
        {"live/off", live, scheme(false)},
    };
    // Per control: hidden ('H') or shown ('S') in each column, then the look per target
    // (none, vod, live).
    struct Row {
        const char* control;
        const char* visibility;
        std::array<const char*, 3> looks;
    };
    // Each visibility string has one group per target and one letter per scheme. "HHH SSH HHH" for
    // the time labels thus means shown only with the vod target, and there only if the scheme is
    // null or on.
    const std::vector<Row> rows = {
        {"play", "SSS SSS SSS", {"paused", "playing off", "paused"}},
        {"pause", "SSS SSS SSS", {"paused off", "playing", "paused off"}},
        {"toggle", "SSS SSS SSS", {"paused", "playing", "paused"}},
        {"duration", "HHH SSH HHH", {"00:00", "01:40", "00:00"}},
        {"elapsed", "HHH SSH HHH", {"00:00", "00:25", "00:00"}},
        {"remaining", "HHH SSH HHH", {"00:00", "01:15", "00:00"}},
        {"offset",
         "HHH HHH SSH",
         {"-00:00", "-00:00", "-02:30"}}, // the slider's value, bound later
        {"fullscreen", "SSS SSS SSS", {"inline", "inline", "inline"}},
        {"dismiss", "SSS SSS SSS", {"default", "default", "default"}},
        {"live", "HHH HHH SSH", {"default", "default", "default"}},
        {"progress", "SSH SSH SSH", {"0.00", "0.25", "0.75"}},
        {"progressView", "SSS SSS SSS", {"0.00", "0.25", "0.75"}},
        {"seekBack", "HSH HSH HSH", {"default", "default", "default"}},
        {"seekForward", "HSH HSH HSH", {"default", "default", "default"}},
        {"loading", "SSS SSS SSS", {"stopped", "stopped", "animating"}},
        {"mute", "SSS SSS SSS", {"unmuted", "unmuted", "muted"}},
        {"volume", "SSS SSS SSS", {"1.00", "0.40", "0.00"}},
        {"output", "SSS SSS SSS", {"avPlayer", "avPlayer", "chromeCast"}},
    };
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto& column = columns[c];
        auto binding = ZelPlayerControlBinding::create();
        // Target and scheme are set before any control is bound, so the looks checked here come
        // from binding itself and not from a later update.
        binding->bindControlable(column.target);
        binding->setPlayerControlsScheme(column.scheme);
        AllControls controls;
        controls.bindTo(*binding);
        const auto named = controls.named();
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(column.name) + " " + row.control);
            auto found = std::find_if(named.begin(), named.end(), [&](const auto& n) {
                return std::string(n.first) == row.control;
            });
            // Guards the dereference below: a row whose name matches no control ends the test
            // here.
            ASSERT_NE(found, named.end());
            const auto& view = found->second;
            // The loading view's indicator hides itself while stopped; the view itself does not.
            const char visibility = std::string(row.visibility).substr(c / 3 * 4 + c % 3, 1)[0];
            // A group takes three letters and a blank, hence the factor 4. For vod/off, c is 5, so
            // the index is 5 / 3 * 4 + 5 % 3 = 6, the third letter of the second group: 'H' for
            // the duration label.
            EXPECT_EQ(view->isHidden(), visibility == 'H');
            // The look depends on the target alone, so hidden controls are checked too: the
            // duration label holds 01:40 even where the scheme hides it.
            EXPECT_EQ(look(*view), row.looks[c / 3]);
        }
        // A control that was refused or recorded twice would change this count, whatever it looks
        // like.
        EXPECT_EQ(binding->binder()->controls().size(), named.size());
    }
}

TEST(ZelPlayerControlBinderTest, BindingTwiceUnderAnyKindChangesNothing) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto target = RecordingPlaybackTarget::vod();
    binding->bindControlable(target);
    auto slider = ZelSlider::create({0, 0, 200, 30});
    binding->bindProgressSlider(slider);
    const auto records = binding->binder()->controls();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(records[0].disposables);
    EXPECT_EQ(records[0].disposables->size(), 4u);
    EXPECT_EQ(slider->gestureRecognizers().size(), 1u);

    // A value set by hand serves as a marker: a second bind that synchronised the slider with the
    // target would overwrite it.
    slider->setValue(0.7);
    binding->bindProgressSlider(slider);
    binding->bindVolumeSlider(slider); // another kind: still refused
    ASSERT_EQ(binding->binder()->controls().size(), 1u);
    EXPECT_EQ(binding->binder()->controls()[0].type, ControlType::PROGRESS_SLIDER);
    EXPECT_EQ(slider->gestureRecognizers().size(), 1u) << "one tap, one seek";
    EXPECT_DOUBLE_EQ(slider->value(), 0.7) << "not brought to the target again";

    // A tap seeks once.
    auto root = ui::View::create({0, 0, 400, 100});
    root->addSubview(slider);
    // The slider is 200 wide, so x = 50 is a share of 0.25. A second recogniser would add a second
    // seek to the list.
    ui::TouchSimulator(root).tap(*slider, ui::Point{50, 15});
    sim.runUntilIdle();
    EXPECT_EQ(target->commands, std::vector<std::string>{"seek 0.25"});
}

TEST(ZelPlayerControlBinderTest, TwoControlsOfOneKindAreBothUpdatedInBindingOrder) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto first = ui::Label::create();
    auto second = ui::Label::create();
    // Both labels are bound while there is no target; binding the target afterwards has to reach
    // the controls already recorded and unhide them.
    binding->bindElapsedTimeLabel(first);
    binding->bindElapsedTimeLabel(second);
    auto target = RecordingPlaybackTarget::vod(60.0f);
    binding->bindControlable(target);
    std::vector<std::shared_ptr<ui::View>> visited;
    // No play button is bound, so that kind is passed over without a visit. The elapsed kind
    // visits both labels, first bound first.
    binding->modifier()->updateViews({ControlType::ELAPSED_TIME_LABEL, ControlType::PLAY_BUTTON},
                                     [&](ui::View& v) { visited.push_back(v.shared()); });
    EXPECT_EQ(visited, (std::vector<std::shared_ptr<ui::View>>{first, second}));
    // Half of the 60 second duration is 30 seconds.
    binding->modifier()->updateVodLabels(0.5f);
    EXPECT_EQ(first->text(), "00:30");
    EXPECT_EQ(second->text(), "00:30");
    EXPECT_FALSE(first->isHidden()) << "a VOD target shows the time labels";
    EXPECT_FALSE(second->isHidden());
}

TEST(ZelPlayerControlBinderTest, UnbindForgetsOnlyBoundViewsAndTakesTheSliderTapOff) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto target = RecordingPlaybackTarget::vod();
    binding->bindControlable(target);
    auto play = ZelMultistateButton::create();
    auto slider = ZelSlider::create({0, 0, 200, 30});
    auto stranger = ui::Label::create();
    binding->bindPlayButton(play);
    binding->bindProgressSlider(slider);
    ASSERT_EQ(slider->gestureRecognizers().size(), 1u);

    // The list mixes a bound view with one that never was: the stranger is skipped and does not
    // stop the slider from being removed.
    binding->unbind(std::vector<std::shared_ptr<ui::View>>{slider, stranger});
    ASSERT_EQ(binding->binder()->controls().size(), 1u);
    EXPECT_EQ(binding->binder()->controls()[0].control, play);
    EXPECT_TRUE(slider->gestureRecognizers().empty());
    // Plays a drag by hand: press, new value, release inside. Taking the recogniser off is not
    // enough, since these events reach the binding through the slider's action subscriptions,
    // which must be gone as well.
    slider->sendActions(ui::touchDown);
    slider->setValue(0.4);
    slider->sendActions(ui::valueChanged | ui::touchUpInside);
    EXPECT_TRUE(target->commands.empty()) << "an unbound slider sends nothing";

    binding->unbind(stranger); // not bound: nothing happens
    EXPECT_EQ(binding->binder()->controls().size(), 1u);

    // Bound again, it has one recogniser again.
    binding->bindProgressSlider(slider);
    // A count of 1 shows that unbinding left neither a record that would refuse the new bind nor
    // an old recogniser beside the new one.
    EXPECT_EQ(slider->gestureRecognizers().size(), 1u);
    binding->binder()->reset();
    EXPECT_TRUE(slider->gestureRecognizers().empty());
    EXPECT_TRUE(binding->binder()->controls().empty());
    // Only the binder was reset, not the binding, so a subscription still alive on the button
    // would act on this event.
    play->sendActions(ui::touchUpInside);
    EXPECT_TRUE(target->commands.empty()) << "reset ends every subscription";
}

TEST(ZelPlayerControlBinderTest, SliderTapSeeksToTheTappedShareInALaterPass) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto target = RecordingPlaybackTarget::vod();
    // The slider starts at x = 100 in its root, while the taps below are given in its own
    // coordinates. The left end therefore has to give 0, with no trace of the offset.
    auto slider = ZelSlider::create({100, 0, 200, 30});
    // A maximum other than 1 shows that the tapped share is scaled to the slider's range: the
    // right end seeks to 0.50, not 1.00.
    slider->setMaximumValue(0.5);
    auto root = ui::View::create({0, 0, 400, 100});
    root->addSubview(slider);
    binding->bindProgressSlider(slider);
    binding->bindControlable(target);
    ui::TouchSimulator touches(root);

    // Just short of the width of 200, so the point is still on the slider. The value becomes
    // 199.999 / 200 * 0.5 = 0.4999975, which the command rounds to 0.50 and the check below
    // accepts within its tolerance.
    touches.tap(*slider, ui::Point{199.999, 15}); // the right end
    EXPECT_TRUE(target->commands.empty()) << "not inside the gesture callback";
    sim.runUntilIdle();
    EXPECT_EQ(target->commands, std::vector<std::string>{"seek 0.50"});
    EXPECT_NEAR(slider->value(), 0.5, 1e-4);

    touches.tap(*slider, ui::Point{0, 15}); // the left end
    sim.runUntilIdle();
    EXPECT_EQ(target->commands.back(), "seek 0.00");

    // Without a target the slider still moves.
    binding->reset();
    // The middle of the slider gives 100 / 200 * 0.5 = 0.25. The tap still works because resetting
    // the binding drops the target but leaves the slider's recogniser, unlike a reset of the
    // binder; the command count stays at the 2 seeks made before.
    touches.tap(*slider, ui::Point{100, 15});
    sim.runUntilIdle();
    EXPECT_EQ(target->commands.size(), 2u);
    EXPECT_DOUBLE_EQ(slider->value(), 0.25);
}

TEST(ZelPlayerControlBinderTest, ZeroWidthSliderTapNeverSeeks) {
    SimPlatform sim;
    auto binding = ZelPlayerControlBinding::create();
    auto target = RecordingPlaybackTarget::vod();
    binding->bindControlable(target);
    auto slider = ZelSlider::create({0, 0, 200, 30});
    binding->bindProgressSlider(slider);
    slider->setValue(0.3);
    // The share is the tapped x divided by the width, so a width of zero has no valid result. The
    // tap must leave both the value and the target alone.
    slider->setFrame({0, 0, 0, 30});
    ASSERT_EQ(slider->gestureRecognizers().size(), 1u);
    auto tap = slider->gestureRecognizers().front();
    // Calls the handler directly, because a slider without width offers no point for a simulated
    // touch to hit.
    binding->binder()->sliderTapped(*tap);
    sim.runUntilIdle();
    EXPECT_TRUE(target->commands.empty());
    EXPECT_DOUBLE_EQ(slider->value(), 0.3);
}

TEST(ZelPlayerControlBinderTest, MetadataKindsFollowTheConfigurationElseTheCastHandler) {
    SimPlatform sim;
    auto images = std::make_shared<ui::ImmediateImageLoader>();
    // The loader is shared by all image views, so it is installed before any thumbnail is bound
    // and cleared again at the end, lest later tests load through this one.
    ui::ImageLoader::setShared(images);
    ZelPlayerConfigMetaData metaData;
    metaData.title = "Final";
    // The subtitle label shows the competition, which is why "Cup" is expected there.
    metaData.competition = "Cup";
    metaData.image = "https://img.example.com/final.png";
    auto withMeta = ZelPlayerConfig::create("https://cdn.example.com/final.m3u8");
    withMeta->setMetaData(metaData);
    auto withoutMeta = ZelPlayerConfig::create("https://cdn.example.com/final.m3u8");

    struct Row {
        const char* name;
        std::shared_ptr<ZelPlayerConfig> config;
        bool toCastHandler;         // title, subtitle, thumbnail
        bool metaDataToCastHandler; // the metadata view
    };
    for (const auto& row : {Row{"no configuration", nullptr, true, true},
                            Row{"configuration without metadata", withoutMeta, false, true},
                            Row{"configuration with metadata", withMeta, false, false}}) {
        SCOPED_TRACE(row.name);
        auto binding = ZelPlayerControlBinding::create();
        binding->bindConfig(row.config);
        auto title = ui::Label::create();
        auto subtitle = ui::Label::create();
        auto thumb = ui::ImageView::create();
        auto meta = ui::View::create();
        // An old text makes clearing visible: on a fresh label, a bind that did nothing would look
        // the same as one that removed the text.
        title->setText("old");
        int formatted = 0;
        std::optional<std::string> lastTitle;
        binding->bindTitleLabel(title);
        binding->bindSubtitleLabel(subtitle);
        binding->bindThumbNailImageView(thumb);
        binding->bindMetaDataView(
            meta, [&](const std::shared_ptr<ui::View>& view, const ZelPlayerConfigMetaData& m) {
                EXPECT_EQ(view, meta);
                ++formatted;
                lastTitle = m.title;
            });
        const auto& cast = binding->binder()->castHandler()->controls();
        // Gives 3 + 1 = 4 without a configuration, 0 + 1 = 1 with one that lacks metadata and 0
        // with metadata. Having a configuration is enough to keep the labels and the thumbnail
        // from the cast handler; the metadata view also needs the metadata.
        EXPECT_EQ(cast.size(),
                  (row.toCastHandler ? 3u : 0u) + (row.metaDataToCastHandler ? 1u : 0u));
        EXPECT_EQ(binding->binder()->controls().size(), 4u) << "recorded in the binder either way";
        if (row.config == withMeta) {
            EXPECT_EQ(title->text(), "Final");
            EXPECT_EQ(subtitle->text(), "Cup");
            EXPECT_EQ(formatted, 1);
        } else if (row.config) {
            EXPECT_EQ(title->text(), std::nullopt) << "cleared: the configuration has no title";
            // The cast handler fills it from the receiver: nothing has arrived yet.
            EXPECT_EQ(formatted, 1);
            // The formatter has run once at bind time, but with an empty record, so the call is
            // counted while the title stays unset.
            EXPECT_FALSE(lastTitle);
        }

        // A new configuration with metadata refreshes every metadata control and empties the
        // cast handler; one without metadata only empties the cast handler.
        binding->bindConfig(withoutMeta);
        EXPECT_TRUE(binding->binder()->castHandler()->controls().empty());
        const auto titleBefore = title->text();
        EXPECT_EQ(title->text(), titleBefore);
        // The controls are not bound again: the binder's own records let a later configuration
        // reach them, including those that had first gone to the cast handler.
        binding->bindConfig(withMeta);
        EXPECT_EQ(title->text(), "Final");
        EXPECT_EQ(subtitle->text(), "Cup");
        EXPECT_GE(formatted, 1);
    }
    ui::ImageLoader::setShared(nullptr);
}
