/*
 * Builds the retry action for heartbeat errors from two things it is given: a callback that
 * resumes the session and the layer manager that shows the error. The action keeps the composer
 * alive until it is released itself.
 */
#include "zel/layers/ZelErrorActionComposer.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/layers/ZelLayerManager.hpp"

namespace zel {

ZelErrorActionComposer::ZelErrorActionComposer(ResumeSession resumeSession,
                                               std::shared_ptr<ZelLayerManager> layerManager)
    : resumeSession_(std::move(resumeSession)), layerManager_(std::move(layerManager)) {}

std::shared_ptr<ZelErrorActionComposer>
ZelErrorActionComposer::create(ResumeSession resumeSession,
                               std::shared_ptr<ZelLayerManager> layerManager) {
    // The constructor is private, so std::make_shared cannot reach it; shared ownership is
    // required by shared_from_this in action.
    return std::shared_ptr<ZelErrorActionComposer>(
        new ZelErrorActionComposer(std::move(resumeSession), std::move(layerManager)));
}

std::optional<ZelErrorAction> ZelErrorActionComposer::action(ZelErrorType errorType) {
    switch (errorType) {
    case ZelErrorType::heartbeatInitError:
    case ZelErrorType::heartbeatValidationError:
    case ZelErrorType::heartbeatInvalidInitUrl:
    case ZelErrorType::heartbeatInvalidValidationUrl:
        break;
    default:
        return std::nullopt;
    }
    auto self = shared_from_this();
    return ZelErrorAction{localized("ACTION_RETRY"), [self] {
                              // Error layers go first, so an error layer added while resuming is
                              // not removed with them.
                              if (self->layerManager_)
                                  self->layerManager_->removeLayers(ZelLayerType::error, false);
                              if (self->resumeSession_)
                                  self->resumeSession_(true);
                          }};
}

} // namespace zel
