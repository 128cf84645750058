#pragma once

#include "zel/ZelError.hpp"
#include "zel/ZelErrorType.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace zel {

class ZelLayerManager;

/// Decides whether a shown error gets an action, and builds the retry action that heartbeat
/// failures carry. The action holds the composer, and with it the player and the layer
/// manager, strongly: the cycle ends when the error layer leaves the stack.
class ZelErrorActionComposer : public std::enable_shared_from_this<ZelErrorActionComposer> {
public:
    /// Resumes the player's media session as it is when the action runs, with `restoring`;
    /// does nothing when the player has no session then. The player fills it in.
    using ResumeSession = std::function<void(bool restoring)>;

    static std::shared_ptr<ZelErrorActionComposer>
    create(ResumeSession resumeSession, std::shared_ptr<ZelLayerManager> layerManager);

    /// For the heartbeat failures 500 to 503 a retry action titled with the localised
    /// "ACTION_RETRY", which takes every error layer off the stack at once and resumes the
    /// session; none for every other type.
    std::optional<ZelErrorAction> action(ZelErrorType errorType);

private:
    ZelErrorActionComposer(ResumeSession resumeSession,
                           std::shared_ptr<ZelLayerManager> layerManager);

    const ResumeSession resumeSession_;
    const std::shared_ptr<ZelLayerManager> layerManager_;
};

} // namespace zel
