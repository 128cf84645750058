#pragma once

#include "zel/session/ZelMediaSession.hpp"

namespace zel {

/// Reads what a media session keeps to itself, so tests can check its inner bookkeeping.
class ZelMediaSessionTestPeer {
public:
    static const std::shared_ptr<ZelLayerManager>& layerManager(const ZelMediaSession& session) {
        return session.layerManager();
    }
    static const std::shared_ptr<ZelDRMProvider>& drmProvider(const ZelMediaSession& session) {
        return session.drmProvider();
    }
    static const std::optional<std::vector<std::shared_ptr<ZelAnalytics>>>&
    analytics(const ZelMediaSession& session) {
        return session.analytics();
    }
    static const std::shared_ptr<ZelAdLayer>& adLayer(const ZelMediaSession& session) {
        return session.adLayer();
    }
    static bool hasAdTimer(const ZelMediaSession& session) { return session.hasAdTimer(); }
    static std::int64_t passedPlaybackTime(const ZelMediaSession& session) {
        return session.passedPlaybackTime();
    }
    static bool hasSubscriptions(const ZelMediaSession& session) {
        return session.hasSubscriptions();
    }
    static bool hasErrorSubscription(const ZelMediaSession& session) {
        return session.hasErrorSubscription();
    }
};

} // namespace zel
