#pragma once

#include "zel/platform/ads/AdsLoader.hpp"

#include <memory>

namespace zel::platform::ads {

/// The real ads backend: a VAST client. Its loaders fetch the ad tag with the shared HTTP
/// loader, follow wrappers (at most `VastLimits::maxWrapperDepth`), and hand back a manager
/// that plays the linear ads, in pod order, on a player of the shared media backend drawn in
/// the display container, while the content is paused. Tracking beacons go out as GET
/// requests, one after another, and their outcome is ignored. Only http and https addresses
/// are fetched: ad tags, media and beacons alike.
class VastClient : public AdsBackend {
public:
    std::shared_ptr<AdsLoader> makeLoader() override;
};

} // namespace zel::platform::ads
