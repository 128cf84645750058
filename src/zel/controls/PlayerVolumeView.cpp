/*
 * Shows the output volume for a moment whenever it changes, and reactivates the audio session when
 * the application comes to the front. A volume value travels from the audio session over the main
 * scheduler to systemVolumeChanged(), which updates bar and icon, fades them in and starts the
 * timer that fades them out again. The callbacks reach the view weakly, so neither the
 * subscription, the observer nor the timer keeps it alive.
 */
#include "PlayerVolumeView.hpp"

#include "zel/platform/av/AudioSession.hpp"
#include "zel/platform/rx/Scheduler.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/Image.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

namespace zel {

using namespace platform::ui;

PlayerVolumeView::PlayerVolumeView(const Rect& frame)
    : View(frame), progressView_(ProgressView::create()), icon_(ImageView::create()),
      chromeConnection_(ZelChromeCastConnection::make()) {}

// Set-up is a separate step because setUp() takes a weak pointer to the view through shared(),
// which needs the finished object to be owned already.
std::shared_ptr<PlayerVolumeView> PlayerVolumeView::create(const Rect& frame) {
    auto view = View::make<PlayerVolumeView>(frame);
    view->setUp();
    return view;
}

// The volume subscription needs no line here, as it ends with the dispose bag; the notification
// observer has to be removed by its handle.
PlayerVolumeView::~PlayerVolumeView() {
    if (fadingTimerVolume_)
        fadingTimerVolume_->invalidate();
    platform::NotificationCenter::defaultCenter().removeObserver(becomeActiveHandle_);
}

void PlayerVolumeView::setUp() {
    auto audio = platform::av::AudioSession::shared();
    progressView_->progressTintColor = Color::whiteColor();
    progressView_->trackTintColor = Color::gray();
    // Bar and icon start with the current volume but transparent, so the first fade-in has no
    // stale value to show.
    progressView_->setProgress(audio->outputVolume());
    progressView_->setAlpha(0);
    // The invisible system volume view keeps the system's own overlay away; there is none
    // here, so a zero-size clipped view stands in its place.
    auto systemVolumeView = View::create();
    systemVolumeView->setClipsToBounds(true);
    addSubview(systemVolumeView);
    addSubview(progressView_);
    updateVolumeIcon(audio->outputVolume());
    icon_->setAlpha(0);
    addSubview(icon_);
    setupConstraints();

    std::weak_ptr<PlayerVolumeView> weak = std::static_pointer_cast<PlayerVolumeView>(shared());
    // The first value is skipped so that subscribing does not itself make the indicator appear.
    disposeBag_->insert(audio->outputVolumeObservable()
                            .skip(1)
                            .observeOn(platform::rx::MainScheduler::instance())
                            .subscribe([weak](float volume) {
                                if (auto self = weak.lock())
                                    self->systemVolumeChanged(volume);
                            }));
    becomeActiveHandle_ = platform::NotificationCenter::defaultCenter().addObserver(
        Application::didBecomeActiveNotification, nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->didBecomeActive();
        });
}

// The icon is a 12 point square at the leading edge and the bar takes the rest after a gap of 6:
// in a view 200 wide the bar runs from 18 to 200. The icon is centred on the bar and not on the
// view, so it follows the bar at the top.
void PlayerVolumeView::setupConstraints() {
    icon_->setTranslatesAutoresizingMaskIntoConstraints(false);
    progressView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({
        icon_->widthAnchor().constraintEqualToConstant(12),
        icon_->heightAnchor().constraintEqualToConstant(12),
        icon_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        icon_->centerYAnchor().constraintEqualTo(progressView_->centerYAnchor()),
        progressView_->topAnchor().constraintEqualTo(topAnchor()),
        progressView_->leadingAnchor().constraintEqualTo(icon_->trailingAnchor(), 6),
        progressView_->trailingAnchor().constraintEqualTo(trailingAnchor()),
    });
}

// While casting, the bar is not updated either and keeps its last local value. Otherwise the old
// timer is stopped before the fade-in, so that it cannot hide the indicator early. With the
// default 2.5 seconds, changes at 0 and 2 seconds lead to one fade-out at 4.5.
void PlayerVolumeView::systemVolumeChanged(float volume) {
    if (chromeConnection_ && chromeConnection_->isCurrentlyCasting())
        return;
    progressView_->setProgress(volume);
    updateVolumeIcon(volume);
    if (fadingTimerVolume_)
        fadingTimerVolume_->invalidate();
    fadingTimerVolume_.reset();
    fadeVolumeTo(1.0);
    resetFadingTimerVolume();
}

// Only an exact 0 counts as mute; a volume of 0.01 still gets the normal icon.
void PlayerVolumeView::updateVolumeIcon(float volume) {
    icon_->setImage(Image::named(volume == 0 ? "Mute" : "Volume"));
}

void PlayerVolumeView::resetFadingTimerVolume() {
    if (fadingTimerVolume_)
        fadingTimerVolume_->invalidate();
    std::weak_ptr<PlayerVolumeView> weak = std::static_pointer_cast<PlayerVolumeView>(shared());
    fadingTimerVolume_ =
        platform::Timer::scheduled(fadingTimeVolume, false, [weak](platform::Timer&) {
            if (auto self = weak.lock())
                self->fadeVolumeTo(0.0);
        });
}

// The animation block captures the two subviews and not this view, so it stays valid if the view
// goes away meanwhile.
void PlayerVolumeView::fadeVolumeTo(double alpha) {
    auto icon = icon_;
    auto bar = progressView_;
    View::animate(fadeDuration, [icon, bar, alpha] {
        icon->setAlpha(alpha);
        bar->setAlpha(alpha);
    });
}

void PlayerVolumeView::didBecomeActive() {
    if (shouldReactivateAudioSession && shouldReactivateAudioSession())
        platform::av::AudioSession::shared()->setActive(true); // a failure changes nothing
}

// The volume subscription and the observer live on, so the next volume change shows the indicator
// and starts a new timer.
void PlayerVolumeView::reset() {
    if (fadingTimerVolume_)
        fadingTimerVolume_->invalidate();
    fadingTimerVolume_.reset();
}

} // namespace zel
