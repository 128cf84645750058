/*
 * Shows what a viewer sees before playback: picture, veil, title or start text, play button and,
 * for a pending live stream, a countdown. setConfig clears the view, starts the countdown when one
 * is due and fills in the content. Each countdown tick checks how near the start is and, inside
 * the lead time, starts polling; an accepted reply puts a new status into the shared configuration
 * and runs updateContent again. Texts, button and title placement thus follow the configuration's
 * status. Timer, image and reply callbacks hold the layer weakly, and reset drops both timers and
 * the outstanding replies.
 */
#include "zel/layers/ZelDefaultPreviewLayer.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/ZelFonts.hpp"
#include "zel/config/ZelPlaybackOptions.hpp"
#include "zel/core/request/ZelDataRequestTask.hpp"
#include "zel/layers/CountdownView.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/ImageLoader.hpp"
#include "zel/platform/ui/Label.hpp"

#include <nlohmann/json.hpp>

#include <ctime>

namespace zel {

using namespace platform::ui;
using Clock = std::chrono::system_clock;

namespace {

constexpr double titleInset = 16;
constexpr double centeredTitleInset = 20;
constexpr double countdownGap = 6;
constexpr double countdownHeight = 50;
constexpr double buttonSize = 50;

// Reads the platform's clock rather than Clock::now(), taking its seconds as counted from Clock's
// epoch. The cast is needed because fractional seconds do not convert implicitly to Clock's own
// duration.
Clock::time_point now() {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(platform::currentTimeSeconds())));
}

/// "dd.MM.yyyy - HH:mm" in the device's time zone.
std::string localStartText(Clock::time_point date) {
    const std::time_t seconds = Clock::to_time_t(date);
    // localtime_r fills this local struct, not the static one that localtime shares between calls.
    std::tm local{};
    localtime_r(&seconds, &local);
    // With a four-digit year the text takes 10 + 3 + 5 = 18 characters and a terminator, which
    // fits in 32.
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%d.%m.%Y - %H:%M", &local);
    return buffer;
}

/// Only web addresses are asked for the event's status.
std::optional<platform::Url> statusUrl(const std::string& path) {
    // Text that does not parse and addresses of another kind both give nothing, and updateStatus
    // then sends no request.
    auto url = platform::Url::parse(path);
    if (!url || !url->isWebAddress())
        return std::nullopt;
    return url;
}

// A missing key and a value of another type, such as 1 or "true", both give nothing, so
// readStatusReply can keep the current value. The type is checked first because get<bool>() throws
// on a non-Boolean.
std::optional<bool> boolAt(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_boolean())
        return std::nullopt;
    return found->get<bool>();
}

} // namespace

ZelDefaultPreviewLayer::ZelDefaultPreviewLayer(const Rect& frame)
    : View(frame), sizeClass_(ZelSizeClass::create()), imageView_(ImageView::create()),
      titleLabel_(Label::create()), transparentView_(View::create()), button_(Button::create()),
      countdownView_(CountdownView::create()),
      pollBag_(std::make_unique<platform::rx::DisposeBag>()) {
    setBackgroundColor(Color::black());
    transparentView_->setBackgroundColor(Color::black().withAlpha(0.75));

    // Later subviews lie above earlier ones, so the veil darkens the picture but not the title,
    // button or countdown.
    addSubview(imageView_);
    addSubview(transparentView_);
    addSubview(titleLabel_);
    addSubview(button_);
    addSubview(countdownView_);

    titleLabel_->setFont(getRoboto("RobotoCondensed-Bold", 20));
    // Zero means no line limit; composeStartText puts the title and the start on separate lines.
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setTextColor(Color::whiteColor());

    if (auto image = Image::named("play"))
        button_->setImage(image->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    button_->setTintColor(Color::whiteColor());
}

std::shared_ptr<ZelDefaultPreviewLayer> ZelDefaultPreviewLayer::create(const Rect& frame) {
    auto layer = View::make<ZelDefaultPreviewLayer>(frame);
    // Anchors hold views weakly: constraints take effect only once the view has an owner.
    layer->setupLayoutConstraints();
    return layer;
}

// The timer callbacks hold the layer weakly, so it can be destroyed while they are still
// scheduled; both timers are invalidated here.
ZelDefaultPreviewLayer::~ZelDefaultPreviewLayer() {
    stop(countdownTimer_);
    stop(updateTimer_);
}

// Fixes only what never moves: picture and veil fill the layer, the button sits in its centre.
// Title and countdown just give up their autoresizing here; activateConstraints places them.
void ZelDefaultPreviewLayer::setupLayoutConstraints() {
    std::vector<LayoutConstraintPtr> constraints;
    for (const ViewPtr& view : {ViewPtr(imageView_), transparentView_}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        constraints.push_back(view->leadingAnchor().constraintEqualTo(leadingAnchor()));
        constraints.push_back(view->trailingAnchor().constraintEqualTo(trailingAnchor()));
        constraints.push_back(view->topAnchor().constraintEqualTo(topAnchor()));
        constraints.push_back(view->bottomAnchor().constraintEqualTo(bottomAnchor()));
    }
    button_->setTranslatesAutoresizingMaskIntoConstraints(false);
    constraints.push_back(button_->centerXAnchor().constraintEqualTo(centerXAnchor()));
    constraints.push_back(button_->centerYAnchor().constraintEqualTo(centerYAnchor()));
    constraints.push_back(button_->widthAnchor().constraintEqualToConstant(buttonSize));
    constraints.push_back(button_->heightAnchor().constraintEqualToConstant(buttonSize));
    LayoutConstraint::activate(constraints);
    titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    countdownView_->setTranslatesAutoresizingMaskIntoConstraints(false);
}

void ZelDefaultPreviewLayer::setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) {
    sizeClass_ = std::move(sizeClass);
}

std::shared_ptr<Control> ZelDefaultPreviewLayer::tapControl() const {
    return button_;
}

void ZelDefaultPreviewLayer::activateConstraints(ZelAlignment alignment) {
    // The previous set must go first: a top or bottom constraint left active would conflict with
    // the centred one.
    LayoutConstraint::deactivate(activeLabelConstraints_);
    activeLabelConstraints_.clear();
    auto& c = activeLabelConstraints_;
    switch (alignment) {
    case ZelAlignment::top:
    case ZelAlignment::bottom:
        titleLabel_->setTextAlignment(TextAlignment::left);
        c.push_back(titleLabel_->leadingAnchor().constraintEqualTo(leadingAnchor(), titleInset));
        // Trailing and bottom offsets are negative to point inwards: in a layer 320 wide the title
        // runs from 16 to 304.
        c.push_back(titleLabel_->trailingAnchor().constraintEqualTo(trailingAnchor(), -titleInset));
        c.push_back(
            alignment == ZelAlignment::top
                ? titleLabel_->topAnchor().constraintEqualTo(topAnchor(), titleInset)
                : titleLabel_->bottomAnchor().constraintEqualTo(bottomAnchor(), -titleInset));
        break;
    case ZelAlignment::centered:
        titleLabel_->setTextAlignment(TextAlignment::center);
        c.push_back(titleLabel_->centerXAnchor().constraintEqualTo(centerXAnchor()));
        c.push_back(titleLabel_->centerYAnchor().constraintEqualTo(centerYAnchor()));
        c.push_back(
            titleLabel_->leadingAnchor().constraintEqualTo(leadingAnchor(), centeredTitleInset));
        c.push_back(
            titleLabel_->trailingAnchor().constraintEqualTo(trailingAnchor(), -centeredTitleInset));
        // The countdown hangs below the title, so a title that wraps onto more lines pushes it
        // down.
        c.push_back(countdownView_->centerXAnchor().constraintEqualTo(centerXAnchor()));
        c.push_back(countdownView_->topAnchor().constraintEqualTo(titleLabel_->bottomAnchor(),
                                                                  countdownGap));
        c.push_back(countdownView_->heightAnchor().constraintEqualToConstant(countdownHeight));
        break;
    }
    LayoutConstraint::activate(activeLabelConstraints_);
}

void ZelDefaultPreviewLayer::setConfig(std::shared_ptr<ZelPlayerConfig> config) {
    config_ = std::move(config);
    // Must come before the countdown is set up, because reset hides the countdown view and stops
    // its timer. A null configuration leaves the preview empty.
    reset();
    if (!config_)
        return;
    if (auto status = config_->status();
        status && status->isLivestream && !status->isLive && !status->isDelivered)
        setupCountdownTimer();
    updateContent(*config_);
}

void ZelDefaultPreviewLayer::setTitleAlignment(ZelAlignment alignment) {
    titleAlignment_ = alignment;
    activateConstraints(alignment);
}

void ZelDefaultPreviewLayer::setTitleHidden(bool hidden) {
    isTitleHidden_ = hidden;
    // Without a configuration the flag just waits for the next updateContent.
    if (config_)
        updateContent(*config_);
}

void ZelDefaultPreviewLayer::updateContent(const ZelPlayerConfig& config) {
    // A configuration without a status is shown as a default Status, so the code below needs no
    // null checks.
    const auto status =
        config.status() ? config.status() : std::make_shared<ZelPlayerConfig::Status>();
    const auto metaData = config.metaData();

    std::optional<platform::Url> imageUrl;
    if (metaData && metaData->image)
        imageUrl = platform::Url::parse(*metaData->image);
    std::weak_ptr<ZelDefaultPreviewLayer> weak =
        std::static_pointer_cast<ZelDefaultPreviewLayer>(shared());
    // The load may finish after the layer is gone, hence the weak pointer. The picture fades in
    // from the zero alpha that reset left.
    ImageLoader::shared()->load(imageView_, imageUrl, [weak](const ImagePtr&) {
        if (auto self = weak.lock()) {
            auto imageView = self->imageView_;
            View::animate(imageFadeDuration, [imageView] { imageView->setAlpha(1.0); });
        }
    });

    if (!status->isLive)
        titleLabel_->setText(composeStartText(*status, metaData));
    else
        titleLabel_->setText(metaData ? metaData->title : std::nullopt);
    // The hidden setting counts only while live: with it set, a start text still shows, and the
    // title disappears once the status turns live.
    titleLabel_->setHidden(isTitleHidden_ && status->isLive);
    button_->setHidden(!status->isLive);

    // Reads the button state set just above, so it must follow it. A live stream that is not live
    // gets the centred layout whatever titleAlignment_ says; the setting itself is untouched and
    // applies again once the event is live.
    const bool countingDown = button_->isHidden() && status->isLivestream;
    activateConstraints(countingDown ? ZelAlignment::centered : titleAlignment_);

    // Sends the button's own tap event, so autoplay reaches the same handlers as a tap on
    // tapControl().
    if (config.playbackOptions() && config.playbackOptions()->autoplay && status->isLive)
        button_->sendActions(touchUpInside);
}

std::string
ZelDefaultPreviewLayer::composeStartText(const ZelPlayerConfig::Status& status,
                                         const std::optional<ZelPlayerConfig::MetaData>& metaData) {
    const auto title = metaData ? metaData->title : std::nullopt;
    if (!status.isLivestream)
        return title.value_or(std::string());
    // Tested before the date: a delivered stream whose start has passed would otherwise read as
    // starting soon.
    if (status.isDelivered)
        return localized("PLAYER_MESSAGE_STREAM_ENDED");
    if (status.scheduledDate < now())
        return localized("PLAYER_MESSAGE_STREAM_STARTS_SOON");
    std::string text = title ? *title + "\n" : std::string();
    return text + localized("Stream starts on") + " " + localStartText(status.scheduledDate);
}

void ZelDefaultPreviewLayer::setupCountdownTimer() {
    stop(countdownTimer_);
    // Set here as well as in countdownTick, so the view has its date before the first tick.
    countdownView_->setTargetDate(config_ && config_->status()
                                      ? std::optional(config_->status()->scheduledDate)
                                      : std::nullopt);
    countdownView_->setHidden(false);
    std::weak_ptr<ZelDefaultPreviewLayer> weak =
        std::static_pointer_cast<ZelDefaultPreviewLayer>(shared());
    countdownTimer_ = platform::Timer::scheduled(countdownInterval, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            self->countdownTick();
    });
}

void ZelDefaultPreviewLayer::countdownTick() {
    const auto status = config_ ? config_->status() : nullptr;
    // Read afresh on each tick, since the status object in the configuration can be replaced while
    // the countdown runs.
    countdownView_->setTargetDate(status ? std::optional(status->scheduledDate) : std::nullopt);
    const auto current = now();
    const auto start = status ? status->scheduledDate : current;
    // With the start at 18:00:00, a tick at 17:58:59 does nothing here, while one at 17:59:01
    // starts polling. Each later tick restarts the update timer and so asks again at once.
    if (start < current + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(pollLeadSeconds)))
        setupUpdateTimer();
    // The tick that finds the start passed has just set up the update timer, so polling goes on at
    // updateInterval after the countdown ends.
    if (start < current) {
        stop(countdownTimer_);
        countdownView_->setHidden(true);
    }
}

void ZelDefaultPreviewLayer::setupUpdateTimer() {
    // Called on each tick of the last minute; stopping the old timer keeps a single one running.
    stop(updateTimer_);
    std::weak_ptr<ZelDefaultPreviewLayer> weak =
        std::static_pointer_cast<ZelDefaultPreviewLayer>(shared());
    updateTimer_ = platform::Timer::scheduled(updateInterval, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            self->updateStatus();
    });
    // The timer first fires a whole interval from now, so the first request is sent directly.
    updateStatus();
}

void ZelDefaultPreviewLayer::updateStatus() {
    if (!config_ || !config_->status())
        return;
    auto url = statusUrl(config_->status()->updatePath);
    if (!url)
        return;
    auto task = ZelDataRequestTask<ZelParserRaw>::create(
        ZelUrlRequest(std::move(*url), ZelUrlRequestMethod::get), std::make_shared<ZelParserRaw>());
    std::weak_ptr<ZelDefaultPreviewLayer> weak =
        std::static_pointer_cast<ZelDefaultPreviewLayer>(shared());
    // Failed requests are ignored: the next poll asks again. A reset drops pending replies.
    // Each tick of the last minute asks anew, so a slow service has several replies on their
    // way, and they may arrive in any order.
    const auto request = ++statusRequests_;
    // The bag keeps the subscription until reset replaces it. The request number is captured by
    // value, so each reply carries its own.
    pollBag_->insert(task->asObservable().subscribe(
        [weak, request](const std::vector<std::uint8_t>& body) {
            if (auto self = weak.lock())
                self->applyStatusReply(request, body);
        },
        [](std::exception_ptr) {}));
}

std::shared_ptr<ZelPlayerConfig::Status>
ZelDefaultPreviewLayer::readStatusReply(const ZelPlayerConfig::Status& current,
                                        const std::vector<std::uint8_t>& body) {
    // The last argument turns exceptions off: malformed or empty input gives a discarded value,
    // which ends as null.
    const auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return nullptr;
    auto status = std::make_shared<ZelPlayerConfig::Status>();
    status->scheduledDate = current.scheduledDate;
    status->isLivestream = current.isLivestream;
    status->updatePath = current.updatePath;
    // For {"isLive": true} only isLive changes. An object with neither key gives a copy of the
    // current values and still counts as a valid reply.
    status->isDelivered = boolAt(json, "isDelivered").value_or(current.isDelivered);
    status->isLive = boolAt(json, "isLive").value_or(current.isLive);
    return status;
}

void ZelDefaultPreviewLayer::applyStatusReply(std::uint64_t request,
                                              const std::vector<std::uint8_t>& body) {
    static const ZelPlayerConfig::Status defaults;
    // If requests 4 and 5 are under way and 5 is applied first, 4 is dropped when it arrives.
    if (request < appliedStatusRequest_)
        return;
    const auto current = config_ ? config_->status() : nullptr;
    // A new status object: whoever holds the old one keeps what it saw.
    const auto status = readStatusReply(current ? *current : defaults, body);
    if (!status)
        return;
    // Recorded only after the body was readable, so a broken reply to request 5 does not shut out
    // a good one to request 4.
    appliedStatusRequest_ = request;
    if (config_) {
        // The status goes in before updateContent, which reads it back from the configuration.
        config_->setStatus(status);
        updateContent(*config_);
    }
    if (status->isDelivered || status->isLive) {
        stop(updateTimer_);
        countdownView_->setHidden(true);
    }
}

void ZelDefaultPreviewLayer::reset() {
    stop(updateTimer_);
    stop(countdownTimer_);
    // Destroying the old bag disposes its subscriptions, so replies for the previous configuration
    // do not reach the new one. The request counters keep running: if 5 was applied last, the next
    // request is 6 and passes the age check.
    pollBag_ = std::make_unique<platform::rx::DisposeBag>();
    button_->setHidden(true);
    imageView_->setAlpha(0);
    imageView_->setImage(nullptr);
    titleLabel_->setText(std::nullopt);
    titleLabel_->setHidden(false);
    countdownView_->setHidden(true);
}

// Takes the member by reference so that it is null afterwards. A null timer is skipped, so
// stopping twice does no harm.
void ZelDefaultPreviewLayer::stop(std::shared_ptr<platform::Timer>& timer) {
    if (timer) {
        timer->invalidate();
        timer.reset();
    }
}

} // namespace zel
