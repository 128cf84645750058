/*
 * Turns the first failure of a media player, or of its current item, into one published error. The
 * constructor subscribes to both status streams, and either one leads to the same handler, which
 * ends the subscriptions, builds the error and hands it to a relay that keeps it for later
 * subscribers. The dispose bag doubles as the state: while it exists the listener is watching, and
 * once it is gone a failure has been handled.
 */
#include "zel/core/listeners/AVPlayerErrorListener.hpp"

#include "zel/ZelLogger.hpp"
#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/av/PlayerItem.hpp"
#include "zel/platform/rx/Disposable.hpp"

#include <array>
#include <utility>

namespace zel {

namespace {

// Media-framework error codes and the media-session kinds they stand for.
constexpr std::array<std::pair<std::int64_t, ZelErrorType>, 38> mediaErrorKinds{{
    {-11868, ZelErrorType::mediaSessionNoCompatibleAlternatesForExternalDisplay},
    {-11867, ZelErrorType::mediaSessionNoLongerPlayable},
    {-11865, ZelErrorType::mediaSessionMalformedDepth},
    {-11864, ZelErrorType::mediaSessionFormatUnsupported},
    {-11870, ZelErrorType::mediaSessionExternalPlaybackNotSupportedForAsset},
    {-11869, ZelErrorType::mediaSessionNoSourceTrack},
    {-11861, ZelErrorType::mediaSessionUnsupportedOutputSettings},
    {-11858, ZelErrorType::mediaSessionVideoCompositorFailed},
    {-11857, ZelErrorType::mediaSessionAriPlayReceiverRequiresInternet},
    {-11856, ZelErrorType::mediaSessionAirPlayControllerRequiresInternet},
    {-11855, ZelErrorType::mediaSessionUndecodableMediaData},
    {-11854, ZelErrorType::mediaSessionFileTypeDoesNotSupportSampleReferences},
    {-11853, ZelErrorType::mediaSessionFailedToParse},
    {-11850, ZelErrorType::mediaSessionServerIncorrectlyConfigured},
    {-11849, ZelErrorType::mediaSessionFailedToLoadMediaData},
    {-11848, ZelErrorType::mediaSessionIncompatibleAsset},
    {-11843, ZelErrorType::mediaSessionInvalidOutputURLPathExtension},
    {-11842, ZelErrorType::mediaSessionReferenceForbiddenByReferencePolicy},
    {-11841, ZelErrorType::mediaSessionInvalidVideoComposition},
    {-11840, ZelErrorType::mediaSessionEncoderTemporarilyUnavailable},
    {-11839, ZelErrorType::mediaSessionDecoderTemporarilyUnavailable},
    {-11836, ZelErrorType::mediaSessionApplicationIsNotAuthorized},
    {-11835, ZelErrorType::mediaSessionContentIsNotAuthorized},
    {-11834, ZelErrorType::mediaSessionEncoderNotFound},
    {-11833, ZelErrorType::mediaSessionDecoderNotFound},
    {-11832, ZelErrorType::mediaSessionNoImageAtTime},
    {-11831, ZelErrorType::mediaSessionContentIsProtected},
    {-11829, ZelErrorType::mediaSessionFileFailedToParse},
    {-11828, ZelErrorType::mediaSessionFileFormatNotRecognized},
    {-11827, ZelErrorType::mediaSessionInvalidCompositionTrackSegmentSourceDuration},
    {-11826, ZelErrorType::mediaSessionInvalidCompositionTrackSegmentSourceStartTime},
    {-11825, ZelErrorType::mediaSessionInvalidCompositionTrackSegmentDuration},
    {-11824, ZelErrorType::mediaSessionCompositionTrackSegmentsNotContiguous},
    {-11822, ZelErrorType::mediaSessionInvalidSourceMedia},
    {-11821, ZelErrorType::mediaSessionDecodeFailed},
    {-11819, ZelErrorType::mediaSessionMediaServicesWereReset},
    {-11817, ZelErrorType::mediaSessionDeviceLockedForConfigurationByAnotherProcess},
    {-11801, ZelErrorType::mediaSessionOutOfMemory},
}};

} // namespace

// The bag has to exist before the observers are added, because a missing bag means that a failure
// was already handled. The callbacks hold a bare this; the bag is declared last in the class and
// so destroyed first, which ends them before the relay and the player go.
AVPlayerErrorListener::AVPlayerErrorListener(std::shared_ptr<platform::av::MediaPlayer> player)
    : player_(std::move(player)), disposeBag_(std::make_unique<platform::rx::DisposeBag>()) {
    addStateObserver();
}

// Defined here because the header only forward-declares DisposeBag, and the unique_ptr needs the
// complete type to delete it.
AVPlayerErrorListener::~AVPlayerErrorListener() = default;

// Codes missing from the table keep the unknown kind: -11821 gives mediaSessionDecodeFailed, while
// -11800 gives mediaSessionUnknown. The codes in the table are distinct, so the scan needs no
// early exit.
ZelError AVPlayerErrorListener::errorFor(std::int64_t code,
                                         const std::string& technicalDescription) {
    auto type = ZelErrorType::mediaSessionUnknown;
    for (const auto& [platformCode, kind] : mediaErrorKinds)
        if (platformCode == code)
            type = kind;
    return errorWith(type, std::nullopt, std::nullopt, technicalDescription);
}

void AVPlayerErrorListener::addStateObserver() {
    // Both observations deliver their current value at once, so a player that has failed
    // already publishes during construction; the bag is gone then.
    auto keep = [this](platform::rx::DisposablePtr subscription) {
        // With a player that has already failed, subscribing runs playerStatusFailed before the
        // handle gets here. The bag is then null, so the handle is disposed directly; inserting it
        // would dereference null.
        if (disposeBag_)
            disposeBag_->insert(std::move(subscription));
        else
            subscription->dispose();
    };
    keep(player_->statusObservable()
             .filter([](const platform::av::PlayerStatus& status) {
                 return status == platform::av::PlayerStatus::failed;
             })
             .subscribe([this](const platform::av::PlayerStatus&) { playerStatusFailed(); }));
    keep(player_->currentItemStatusObservable()
             .filter([](const std::optional<platform::av::PlayerItemStatus>& status) {
                 // An empty optional, meaning no status, compares unequal to failed and is
                 // filtered out.
                 return status == platform::av::PlayerItemStatus::failed;
             })
             .subscribe([this](const std::optional<platform::av::PlayerItemStatus>&) {
                 playerStatusFailed();
             }));
}

void AVPlayerErrorListener::playerStatusFailed() {
    // Player and item can both report the same breakdown; the second report stops here. This also
    // covers the item subscription made after the player's has already published during
    // construction.
    if (!disposeBag_)
        return;
    // Ending both observations: a listener publishes at most once.
    disposeBag_.reset();
    ZelLogger::sharedInstance().log(ZelLogType::error, ZelOSLog::ZelMediaSessionLog(),
                                    "Player status failed.");
    std::optional<ZelError> published;
    // The detail comes from the current item's error, even when it was the player's status that
    // failed. Without an item, or with an item that has no error, the unknown kind is published
    // without a technical description.
    if (auto item = player_->currentItem(); item && item->error())
        published = errorFor(item->error()->code, item->error()->description);
    else
        published = error(ZelErrorType::mediaSessionUnknown);
    // Publishing comes last, with the bag already gone, so a further failure reported while
    // subscribers handle this one is dropped by the check at the top.
    errorRelay_.accept(published);
}

} // namespace zel
