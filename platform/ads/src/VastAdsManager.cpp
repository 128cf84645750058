/*
 * Plays a list of ads in order over a container view, sends their tracking beacons and tells a
 * weakly held delegate what happens. start() posts the content-pause request and the first
 * playAd(), which connects a fresh player, its observers and a watchdog timer to weak callbacks.
 * Those callbacks lead to onPlaybackStarted(), onTime(), finishAd() or failAd(). finishAd() and
 * skip() go on to the next ad or hand the content back, while failAd() ends the whole run.
 * teardownAd() is the shared way out of an ad; a null player_ means that no ad is running.
 */
#include "VastAdsManager.hpp"

#include "AdVideoView.hpp"
#include "BeaconSender.hpp"
#include "VastMacros.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/ads/LinkOpener.hpp"
#include "zel/platform/av/MediaBackend.hpp"
#include "zel/platform/av/UrlAsset.hpp"
#include "zel/platform/ui/Application.hpp"
#include "zel/platform/ui/LayoutAnchor.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"
#include "zel/platform/ui/TapGestureRecognizer.hpp"

#include <cmath>
#include <cstdlib>

namespace zel::platform::ads {

namespace {

// Seconds between onTime() calls, so a progress beacon or the skip control can come about a
// quarter of a second after its moment.
constexpr double timeObserverInterval = 0.25;
// Seconds between watchdog checks; a time-out is noticed at the first check after the limit has
// passed.
constexpr double watchdogInterval = 0.5;
/// The [REASON] of a verificationNotExecuted beacon: the player runs no verification code.
constexpr int verificationNotSupported = 2;

// Compares the whole type without regard to case: "Video/MP4" passes, while "video/mp4;
// codecs=avc1" does not, since parameters are not cut off.
bool playableType(const std::string& type) {
    std::string lower;
    for (char c : type)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "video/mp4" || lower == "application/x-mpegurl" ||
           lower == "application/vnd.apple.mpegurl" || lower == "audio/mpegurl" ||
           lower == "video/mp2t";
}

// loadStartedAt_, lastProgressAt_ and the watchdog must share this one clock, because time-outs
// are differences between its readings.
double now() {
    return RunLoop::main()->now();
}

// Translation of the autoresizing mask is switched off first, as the view's frame would otherwise
// add constraints that compete with the four edges set here.
void pin(const ui::ViewPtr& view, const ui::ViewPtr& to) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->topAnchor().constraintEqualTo(to->topAnchor())->setActive(true);
    view->leadingAnchor().constraintEqualTo(to->leadingAnchor())->setActive(true);
    view->trailingAnchor().constraintEqualTo(to->trailingAnchor())->setActive(true);
    view->bottomAnchor().constraintEqualTo(to->bottomAnchor())->setActive(true);
}

} // namespace

// The constructor is private, so std::make_shared cannot reach it. The object must be owned by a
// shared_ptr, because playAd(), skip() and others call shared_from_this().
std::shared_ptr<VastAdsManager>
VastAdsManager::create(std::vector<ResolvedAd> ads, std::shared_ptr<AdDisplayContainer> container,
                       std::weak_ptr<ContentPlayhead> playhead,
                       std::shared_ptr<BeaconSender> beacons) {
    return std::shared_ptr<VastAdsManager>(new VastAdsManager(
        std::move(ads), std::move(container), std::move(playhead), std::move(beacons)));
}

VastAdsManager::VastAdsManager(std::vector<ResolvedAd> ads,
                               std::shared_ptr<AdDisplayContainer> container,
                               std::weak_ptr<ContentPlayhead> playhead,
                               std::shared_ptr<BeaconSender> beacons)
    : ads_(std::move(ads)), container_(std::move(container)), playhead_(std::move(playhead)),
      beacons_(std::move(beacons)) {
    // playAd() dereferences container_ without a check, so a null container is replaced by one
    // around a new view.
    if (!container_)
        container_ = AdDisplayContainer::create(ui::View::create());
}

// The callbacks hold weak pointers, so the last owner may let go in the middle of an ad; the
// player and timer are then stopped here.
VastAdsManager::~VastAdsManager() {
    teardownAd();
}

// Picks the playable file whose bitrate is nearest the target, or nothing when none qualifies.
// With a target of 1000, files of 700 and 1200 are 300 and 200 away, so 1200 wins.
std::optional<VastMediaFile> pickMediaFile(const VastLinear& linear, int bitrateKbps) {
    std::optional<VastMediaFile> best;
    long bestDistance = 0;
    for (const auto& file : linear.mediaFiles) {
        // A file that needs an API framework (VPAID...) runs code the player does not run.
        if (!file.apiFramework.empty() || !playableType(file.type) || !isHttpUrl(file.url))
            continue;
        // An adaptive stream without a bitrate picks its own: as good as an exact match.
        const long distance = file.bitrate > 0 ? std::labs(long(file.bitrate) - bitrateKbps) : 0;
        // The strict comparison keeps the file listed first on a tie: for a target of 1000, an 800
        // file stays ahead of a later 1200 one.
        if (!best || distance < bestDistance) {
            best = file;
            bestDistance = distance;
        }
    }
    return best;
}

// The one gate for delegate calls: after destroyed_ is set nothing gets through, and the locked
// pointer keeps the delegate alive during the call.
template <class Call> void VastAdsManager::tell(Call call) {
    if (destroyed_)
        return;
    if (auto delegate = delegate_.lock())
        call(*delegate);
}

// Positions count from 1, so index_ 0 of three ads is reported as 1 of 3. After the last ad index_
// stays put, so allAdsCompleted carries that ad's id.
void VastAdsManager::emit(AdEventType type) {
    AdEvent event;
    event.type = type;
    event.adId = index_ < ads_.size() ? ads_[index_].id : std::string();
    event.adPosition = static_cast<int>(index_) + 1;
    event.totalAds = static_cast<int>(ads_.size());
    tell([&](AdsManagerDelegate& d) { d.adsManagerDidReceiveAdEvent(*this, event); });
}

void VastAdsManager::initialize(const AdsRenderingSettings& settings) {
    if (destroyed_ || initialized_)
        return;
    settings_ = settings;
    initialized_ = true;
    std::weak_ptr<VastAdsManager> weak = weak_from_this();
    // Posted, so the delegate hears of it from the run loop and not from inside initialize(). The
    // weak pointer lets the manager die before the task runs.
    RunLoop::main()->post([weak] {
        if (auto self = weak.lock())
            self->emit(AdEventType::loaded);
    });
}

void VastAdsManager::start() {
    if (destroyed_ || started_ || ads_.empty())
        return;
    started_ = true;
    std::weak_ptr<VastAdsManager> weak = weak_from_this();
    RunLoop::main()->post([weak] {
        auto self = weak.lock();
        if (!self || self->destroyed_)
            return;
        self->tell([&](AdsManagerDelegate& d) { d.adsManagerDidRequestContentPause(*self); });
        // The delegate may have called destroy() while it was asked to pause the content.
        if (!self->destroyed_)
            self->playAd(0);
    });
}

void VastAdsManager::playAd(std::size_t index) {
    // Delegate calls made from here, for example through failAd(), may drop the host's last
    // reference; this one keeps the object valid until the method returns.
    auto self = shared_from_this();
    index_ = index;
    // The verification beacons below go out before a file is chosen, so they must not carry the
    // previous ad's address.
    mediaUrl_.clear();
    const auto& ad = ads_[index];
    // One flag per progress beacon, matched by position in trackProgress().
    progressSent_.assign(ad.linear.progress.size(), false);
    // Verification code would run before the creative; the player runs none, and says so.
    VastMacroValues notSupported;
    notSupported.reason = verificationNotSupported;
    for (const auto& verification : ad.verifications)
        sendAll(verification.notExecutedTracking, notSupported);
    const auto media = pickMediaFile(ad.linear, settings_.bitrateKbps);
    if (!media) {
        failAd(AdErrorCode::noSupportedMedia, "no media file the player plays");
        return;
    }
    mediaUrl_ = media->url;
    std::shared_ptr<av::PlayerItem> item;
    try {
        player_ = av::MediaBackend::shared()->makePlayer();
        item = av::PlayerItem::create(av::MediaBackend::shared()->makeUrlAsset(mediaUrl_));
    } catch (const std::exception& e) {
        // The player may already exist when making the asset throws. Dropping it here leaves
        // teardownAd() no half-prepared player to take apart.
        player_.reset();
        failAd(AdErrorCode::mediaDisplay, e.what());
        return;
    }
    const auto& view = container_->adContainer();
    view_ = AdVideoView::create(player_);
    view_->setBackgroundColor(ui::Color::black());
    view->addSubview(view_);
    pin(view_, view);
    auto tap = ui::TapGestureRecognizer::create();
    // The action holds the manager weakly: the manager owns the view that carries this recognizer,
    // and a strong pointer would close a cycle.
    tap->addAction([weak = std::weak_ptr<VastAdsManager>(self)](ui::GestureRecognizer&) {
        if (auto manager = weak.lock())
            manager->click();
    });
    view_->addGestureRecognizer(tap);
    if (ad.linear.skipOffset) {
        // Created hidden, and shown by onTime() once the skip offset is reached. It is added after
        // the video view so that it lies above it.
        skipButton_ = ui::Button::create();
        skipButton_->setTitle(std::string(skipButtonTitle));
        skipButton_->setTitleColor(ui::Color::whiteColor());
        skipButton_->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.6));
        skipButton_->setHidden(true);
        view->addSubview(skipButton_);
        skipButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
        skipButton_->trailingAnchor()
            .constraintEqualTo(view->trailingAnchor(), -8)
            ->setActive(true);
        skipButton_->bottomAnchor().constraintEqualTo(view->bottomAnchor(), -8)->setActive(true);
        std::weak_ptr<VastAdsManager> weak = self;
        skipButton_->addAction(
            [weak](ui::Control&, unsigned) {
                if (auto manager = weak.lock())
                    manager->skip();
            },
            ui::touchUpInside);
    }
    std::weak_ptr<VastAdsManager> weak = self;
    // The observers are connected before the item is handed to the player, so early status changes
    // are not missed. The item is captured because its error is read when the failure arrives.
    subscriptions_.push_back(item->statusObservable().subscribe([weak,
                                                                 item](av::PlayerItemStatus s) {
        auto manager = weak.lock();
        if (!manager || s != av::PlayerItemStatus::failed || manager->player_ == nullptr)
            return;
        const auto error = item->error();
        const bool unreachable = error && error->code == av::MediaErrorCode::failedToLoadMediaData;
        manager->failAd(unreachable ? AdErrorCode::mediaFileNotFound : AdErrorCode::mediaDisplay,
                        error ? error->description : "the ad's media failed");
    }));
    subscriptions_.push_back(
        player_->timeControlStatusObservable().subscribe([weak](av::TimeControlStatus s) {
            if (auto manager = weak.lock(); manager && s == av::TimeControlStatus::playing)
                manager->onPlaybackStarted();
        }));
    timeToken_ = player_->addPeriodicTimeObserver(timeObserverInterval, [weak](double seconds) {
        if (auto manager = weak.lock())
            manager->onTime(seconds);
    });
    // Naming the item as the sender keeps the end of other items from finishing this ad.
    endObserver_ = NotificationCenter::defaultCenter().addObserver(
        av::PlayerItem::kDidPlayToEndTimeNotification, item.get(), [weak](const Notification&) {
            if (auto manager = weak.lock())
                manager->finishAd();
        });
    loadStartedAt_ = now();
    watchdog_ = RunLoop::main()->scheduleTimer(watchdogInterval, true, [weak](Timer&) {
        if (auto manager = weak.lock())
            manager->watchdog();
    });
    if (!player_)
        return; // failed while subscribing
    player_->replaceCurrentItem(item);
    player_->play();
}

void VastAdsManager::onPlaybackStarted() {
    // The player also reports playing after each resume; this check keeps the impressions and
    // start beacons to one round per ad.
    if (adPlaying_ || !player_)
        return;
    adPlaying_ = true;
    lastProgressAt_ = now();
    lastPosition_ = player_->currentTime();
    sendAll(ads_[index_].impressions);
    track("creativeView");
    track("start");
    emit(AdEventType::started);
}

double VastAdsManager::adDuration() const {
    double duration = player_ && player_->currentItem() ? player_->currentItem()->duration() : NAN;
    // Written as a negated comparison so that NaN fails it too; an infinite length also falls back
    // to the document's value.
    if (!(duration > 0.0) || !std::isfinite(duration))
        duration = ads_[index_].linear.duration;
    return duration > 0.0 ? duration : 0.0;
}

void VastAdsManager::trackProgress(double seconds, double duration) {
    const auto& progress = ads_[index_].linear.progress;
    std::vector<std::string> due;
    // teardownAd() empties progressSent_, so the second bound stops the loop when the ad has
    // already been taken down.
    for (std::size_t i = 0; i < progress.size() && i < progressSent_.size(); ++i) {
        if (progressSent_[i])
            continue;
        const auto& offset = progress[i].offset;
        // A share of an ad whose length is unknown has no moment.
        if (offset.percent && !(duration > 0.0))
            continue;
        const double moment = offset.percent ? *offset.percent / 100.0 * duration : offset.seconds;
        // The small margin lets a position a rounding error short of the moment count as reached.
        // A 25% offset in a 30-second ad is due from 7.5 seconds.
        if (seconds + 1e-6 >= moment) {
            progressSent_[i] = true;
            due.push_back(progress[i].url);
        }
    }
    // The beacons are marked as sent first and go out together once the scan is over.
    sendAll(due);
}

void VastAdsManager::onTime(double seconds) {
    if (!adPlaying_ || !player_)
        return;
    const auto& linear = ads_[index_].linear;
    const double duration = adDuration();
    trackProgress(seconds, duration);
    if (duration > 0.0) {
        const double share = seconds / duration;
        const std::pair<double, std::pair<const char*, AdEventType>> marks[] = {
            {0.25, {"firstQuartile", AdEventType::firstQuartile}},
            {0.5, {"midpoint", AdEventType::midpoint}},
            {0.75, {"thirdQuartile", AdEventType::thirdQuartile}}};
        // The marks are tested in rising order, so a jump from 20% to 80% of the ad reports all
        // three in one call. In a 30-second ad they fall at 7.5, 15 and 22.5 seconds.
        for (const auto& [at, mark] : marks) {
            if (share >= at && !tracked_.contains(mark.first)) {
                track(mark.first);
                emit(mark.second);
                // The delegate may have ended the ad while handling the event.
                if (!player_)
                    return;
            }
        }
    }
    if (skipButton_ && skipButton_->isHidden() && linear.skipOffset) {
        // A percentage is taken of the ad's length: 50% of 30 seconds shows the control at 15
        // seconds.
        const double offset = linear.skipOffset->percent
                                  ? *linear.skipOffset->percent / 100.0 * duration
                                  : linear.skipOffset->seconds;
        if (seconds >= offset)
            skipButton_->setHidden(false);
    }
}

void VastAdsManager::watchdog() {
    if (destroyed_ || !player_)
        return;
    const double t = now();
    // Before the first playback the limit runs from loadStartedAt_; afterwards it runs from the
    // last time the position moved.
    if (!adPlaying_) {
        if (t - loadStartedAt_ > settings_.loadVideoTimeout)
            failAd(AdErrorCode::mediaTimeout, "the ad did not begin in time");
        return;
    }
    // Moving the mark along during a pause keeps a long pause from counting as a stall after
    // resume().
    if (paused_) {
        lastProgressAt_ = t;
        return;
    }
    const double position = player_->currentTime();
    if (position != lastPosition_) {
        lastPosition_ = position;
        lastProgressAt_ = t;
    } else if (t - lastProgressAt_ > settings_.loadVideoTimeout) {
        failAd(AdErrorCode::mediaTimeout, "the ad stalled");
    }
}

void VastAdsManager::finishAd() {
    if (!player_)
        return;
    auto self = shared_from_this();
    // The end can arrive without a playing status having been seen; the impressions and start
    // beacons then still go out before "complete".
    if (!adPlaying_)
        onPlaybackStarted();
    // The end reaches every moment up to the ad's length.
    const double duration = adDuration();
    // With an unknown duration of 0 the player's own position decides which beacons are due.
    // player_ is tested again because the started event may have ended the ad.
    trackProgress(std::max(duration, player_ ? player_->currentTime() : 0.0), duration);
    track("complete");
    emit(AdEventType::complete);
    moveOnFromAd();
}

void VastAdsManager::moveOnFromAd() {
    // Comes before playAd() so that the next ad starts with empty tracking sets and no old
    // observers; index_ survives it and still names the ad that ended.
    teardownAd();
    if (destroyed_)
        return;
    if (index_ + 1 < ads_.size()) {
        playAd(index_ + 1);
        return;
    }
    emit(AdEventType::allAdsCompleted);
    tell([&](AdsManagerDelegate& d) { d.adsManagerDidRequestContentResume(*this); });
}

// Host calls and taps obey the same rule: nothing is skipped until the control has become visible.
void VastAdsManager::skip() {
    if (!player_ || !skipButton_ || skipButton_->isHidden())
        return;
    auto self = shared_from_this();
    track("skip");
    emit(AdEventType::skipped);
    moveOnFromAd();
}

void VastAdsManager::failAd(int code, const std::string& message) {
    // Keeps the manager alive if the delegate drops it while handling the error.
    auto self = shared_from_this();
    VastMacroValues values;
    values.errorCode = code;
    if (index_ < ads_.size())
        sendAll(ads_[index_].errors, values);
    teardownAd();
    AdError error{code, message};
    // Must come before destroyed_ is set, as tell() is silent after that. No request to resume the
    // content follows; the error is the host's signal.
    tell([&](AdsManagerDelegate& d) { d.adsManagerDidReceiveAdError(*this, error); });
    // An ad error ends the manager's work: what is left of the pod is not played.
    destroyed_ = true;
}

void VastAdsManager::pause() {
    // A pause before playback has begun is ignored, not remembered.
    if (!adPlaying_ || paused_ || !player_)
        return;
    pauseAd();
}

// Callers must have checked that an ad is playing. The beacons go through sendAll() and not
// track(), so they are sent again at each further pause.
void VastAdsManager::pauseAd() {
    paused_ = true;
    player_->pause();
    sendAll(ads_[index_].linear.tracking["pause"]);
    emit(AdEventType::paused);
}

void VastAdsManager::resume() {
    if (!paused_ || !player_)
        return;
    // Otherwise an observer left from a click would undo a later pause by the host when the
    // application next becomes active.
    stopWaitingForActive();
    paused_ = false;
    player_->play();
    sendAll(ads_[index_].linear.tracking["resume"]);
    emit(AdEventType::resumed);
}

void VastAdsManager::click() {
    // While the ad is paused a tap does nothing, so tapping twice does not open the page twice.
    if (destroyed_ || !adPlaying_ || paused_ || !player_)
        return;
    auto self = shared_from_this();
    const auto& linear = ads_[index_].linear;
    VastMacroValues values;
    values.assetUri = mediaUrl_;
    if (auto playhead = playhead_.lock())
        values.contentPlayhead = playhead->currentTime();
    const auto address = fillVastMacros(linear.clickThrough, values);
    // Only web addresses leave the player: another scheme could start any program.
    if (!isHttpUrl(address))
        return;
    sendAll(linear.clickTracking);
    LinkOpener::shared()->open(address);
    if (destroyed_ || !player_)
        return; // the host ended the ads while it opened the address
    emit(AdEventType::clicked);
    // A host that paused the ad in its clicked handler keeps control of that pause: no observer is
    // set, and only resume() continues the ad.
    if (destroyed_ || !player_ || paused_)
        return;
    pauseAd();
    // The paused event may have led the host to resume or destroy the ad, which leaves nothing to
    // wait for.
    if (destroyed_ || !player_ || !paused_)
        return;
    // The viewer comes back to the ad from the advertiser's page: it goes on then.
    std::weak_ptr<VastAdsManager> weak = self;
    activeObserver_ = NotificationCenter::defaultCenter().addObserver(
        ui::Application::didBecomeActiveNotification, nullptr, [weak](const Notification&) {
            if (auto manager = weak.lock())
                manager->resume();
        });
}

void VastAdsManager::stopWaitingForActive() {
    if (activeObserver_.isValid()) {
        NotificationCenter::defaultCenter().removeObserver(activeObserver_);
        activeObserver_ = {};
    }
}

void VastAdsManager::destroy() {
    // Set before the teardown so that nothing that happens during it reaches the delegate.
    destroyed_ = true;
    teardownAd();
    delegate_.reset();
}

// Can be called again at no cost, since handles are tested and then cleared. Subscriptions and
// observers go first, so that stopping the player does not report back as a status change or an
// end.
void VastAdsManager::teardownAd() {
    for (auto& subscription : subscriptions_)
        subscription->dispose();
    subscriptions_.clear();
    if (watchdog_) {
        watchdog_->invalidate();
        watchdog_.reset();
    }
    if (endObserver_.isValid()) {
        NotificationCenter::defaultCenter().removeObserver(endObserver_);
        endObserver_ = {};
    }
    // player_ is already null while the old player is being stopped, so a callback that arrives
    // now sees that no ad is running.
    if (auto player = std::exchange(player_, nullptr)) {
        player->removeTimeObserver(timeToken_);
        player->pause();
        player->replaceCurrentItem(nullptr);
    }
    timeToken_ = {};
    if (auto view = std::exchange(view_, nullptr))
        view->removeFromSuperview();
    if (auto button = std::exchange(skipButton_, nullptr))
        button->removeFromSuperview();
    stopWaitingForActive();
    adPlaying_ = false;
    paused_ = false;
    progressSent_.clear();
    lastPosition_ = -1.0;
    tracked_.clear();
}

void VastAdsManager::track(const std::string& event) {
    // The name is recorded even when the ad lists no URL for it; onTime() relies on that to emit
    // each quartile event once.
    if (!tracked_.insert(event).second)
        return;
    const auto& tracking = ads_[index_].linear.tracking;
    if (auto it = tracking.find(event); it != tracking.end())
        sendAll(it->second);
}

void VastAdsManager::sendAll(const std::vector<std::string>& urls, const VastMacroValues& extra) {
    VastMacroValues values = extra;
    // The asset address is overwritten whatever the caller passed, and so is the playhead while
    // the content exists; extra serves for the error code and the reason.
    values.assetUri = mediaUrl_;
    if (auto playhead = playhead_.lock())
        values.contentPlayhead = playhead->currentTime();
    // Macros are filled per URL, so each beacon draws a cache-busting number of its own.
    for (const auto& url : urls)
        beacons_->send(fillVastMacros(url, values));
}

} // namespace zel::platform::ads
