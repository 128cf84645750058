/*
 * Sets casting up for the process and hands out cast buttons. setupChromeCast() creates the shared
 * cast context, registers the makers that supply library-backed connections and playback channels,
 * and then starts discovery. castButton() gives null until that context exists, so setup has to
 * come first. The shared instances are made on first use and stay for the life of the process.
 */
#include "zel/cast/ZelChromeCast.hpp"

#include "zel/ZelLogger.hpp"
#include "zel/cast/ZelChromeCastLibraryConnection.hpp"
#include "zel/cast/ZelChromeCastRotationRule.hpp"
#include "zel/cast/ZelMediaSessionControllerChromeCast.hpp"
#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/cast/DiscoveryManager.hpp"

namespace zel {

using namespace platform::cast;

std::shared_ptr<ZelChromeCast> ZelChromeCast::sharedInstance() {
    static const auto instance = std::make_shared<ZelChromeCast>();
    return instance;
}

void ZelChromeCast::setupChromeCast(const std::optional<std::string>& applicationID) {
    // The context itself marks setup as done: the first application id wins, and a later call with
    // another id changes nothing.
    if (CastContext::isSharedInstanceInitialized())
        return;
    CastOptions options;
    options.discoveryCriteria.applicationID =
        applicationID.value_or(std::string(defaultMediaReceiverApplicationID));
    options.physicalVolumeButtonsWillControlDeviceVolume = true;
    // When this fails, no maker is registered and no discovery starts.
    if (!CastContext::setSharedInstance(options)) {
        ZelLogger::sharedInstance().log(ZelLogType::error,
                                        ZelOSLog::ZelPlayerChromeSessionControllerLog(),
                                        "No cast library installed: casting stays off.");
        return;
    }
    ZelChromeCastConnection::setMaker([] { return ZelChromeCastLibraryConnection::create(); });
    ZelChromeCastPlaybackChannel::setMaker(
        [](std::shared_ptr<ZelChromeCastConfig> config, std::shared_ptr<ZelURLAsset> asset,
           std::optional<std::int64_t> videoId,
           ZelPlayerConfigMetaData metaData) -> std::shared_ptr<ZelChromeCastPlaybackChannel> {
            return ZelMediaSessionControllerChromeCast::create(std::move(config), std::move(asset),
                                                               videoId, metaData);
        });
    CastContext::sharedInstance()->discoveryManager().startDiscovery();
}

std::shared_ptr<ZelCastButton> ZelChromeCast::castButton(const platform::ui::Rect& frame,
                                                         ZelCastButton::DialogMaker dialog) const {
    if (!CastContext::isSharedInstanceInitialized())
        return nullptr;
    auto button = ZelCastButton::create(frame);
    // The maker is only stored here; the button calls it at each tap, so every presentation can
    // have a dialog of its own.
    button->setDialog(std::move(dialog));
    return button;
}

std::shared_ptr<ZelChromeCastRotationRule> ZelChromeCastRotationRule::sharedInstance() {
    static const auto rule = std::make_shared<ZelChromeCastRotationRule>();
    return rule;
}

} // namespace zel
