#pragma once

#include "zel/session/ZelMediaSession.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

/// Reads what a media session keeps to itself, so tests can check its inner bookkeeping.
class ZelMediaSessionTestPeer {
public:
    /// Null after `close()`.
    static const std::shared_ptr<ZelLayerManager>& layerManager(const ZelMediaSession& session);
    static const std::shared_ptr<ZelDRMProvider>& drmProvider(const ZelMediaSession& session);
    static const std::optional<std::vector<std::shared_ptr<ZelAnalytics>>>&
    analytics(const ZelMediaSession& session);
    static const std::shared_ptr<ZelAdLayer>& adLayer(const ZelMediaSession& session);
    static bool hasAdTimer(const ZelMediaSession& session);
    static std::int64_t passedPlaybackTime(const ZelMediaSession& session);
    /// Whether the subscriptions to the own state, the asset and the master flag run.
    static bool hasSubscriptions(const ZelMediaSession& session);
    static bool hasErrorSubscription(const ZelMediaSession& session);
};

} // namespace zel
