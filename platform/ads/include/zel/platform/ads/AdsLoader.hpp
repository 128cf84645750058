#pragma once

#include "zel/platform/ads/AdsManager.hpp"
#include "zel/platform/ads/AdsRequest.hpp"

#include <memory>

namespace zel::platform::ads {

class AdsLoader;

/// A loaded response: its manager, and the request it answers.
struct AdsLoadedData {
    std::shared_ptr<AdsManager> adsManager;
    std::shared_ptr<const AdsRequest> request;
};

/// Hears an ads loader; held weakly, called on the main loop, never during `requestAds`.
class AdsLoaderDelegate {
public:
    virtual ~AdsLoaderDelegate() = default;
    virtual void adsLoaderDidLoad(AdsLoader& loader, const AdsLoadedData& data) = 0;
    virtual void adsLoaderDidFail(AdsLoader& loader,
                                  const std::shared_ptr<const AdsRequest>& request,
                                  const AdError& error) = 0;
};

/// Takes ad requests and reports, for each, a loaded response or a failure.
class AdsLoader {
public:
    virtual ~AdsLoader() = default;
    virtual void setDelegate(std::weak_ptr<AdsLoaderDelegate> delegate) = 0;
    virtual void requestAds(std::shared_ptr<const AdsRequest> request) = 0;
};

/// Makes ads loaders. The process has one shared backend: the VAST client, the scripted ads of
/// the test library, or a host's own.
class AdsBackend {
public:
    virtual ~AdsBackend() = default;
    virtual std::shared_ptr<AdsLoader> makeLoader() = 0;

    /// The backend installed. Throws `std::logic_error` while none is (hosts install it with the
    /// other platform services, `zel::ZelPlatformServices::install`).
    static std::shared_ptr<AdsBackend> shared();
    /// Installs the shared backend; null removes it.
    static void setShared(std::shared_ptr<AdsBackend> backend);
};

/// The backend a host gets when it installs none: the VAST client, or in a build without it a
/// backend whose every request fails on a later turn (an ad slot then ends and the content plays).
std::shared_ptr<AdsBackend> makeDefaultAdsBackend();

} // namespace zel::platform::ads
