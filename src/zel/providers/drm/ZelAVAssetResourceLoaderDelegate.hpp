#pragma once

#include "zel/platform/av/AssetResourceLoader.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/providers/ZelDRMProvider.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zel::platform {
class SerialQueue;
}

namespace zel {

/// Answers an asset's content-key requests ("skd://<content id>") through the video's DRM
/// provider: certificate, key request data made from it and the content id, key response.
/// Every request runs the whole exchange; nothing is remembered between requests. Requests of
/// any other scheme are declined. A request the platform has finished by itself (given up on)
/// takes no further step: no certificate, no key request.
///
/// Entered on the content-key queue; the exchange goes on on the main loop. A failure of any
/// step finishes the request with the DRM loading error, whatever its cause, so that nothing
/// of the key server's reply or the host's credentials travels on.
class ZelAVAssetResourceLoaderDelegate
    : public platform::av::AssetResourceLoaderDelegate,
      public std::enable_shared_from_this<ZelAVAssetResourceLoaderDelegate> {
public:
    static constexpr const char* drmLoadingErrorDomain = "corvana.avPlayer.drmLoadingError";
    static constexpr std::int64_t drmLoadingErrorCode = 1;
    static constexpr const char* resourceRequestsQueueLabel = "zelPlayer.resourcerequests";

    static std::shared_ptr<ZelAVAssetResourceLoaderDelegate>
    create(std::shared_ptr<ZelDRMProvider> drmProvider);

    bool shouldWaitForLoadingOfRequestedResource(
        platform::av::AssetResourceLoader& loader,
        const std::shared_ptr<platform::av::AssetResourceLoadingRequest>& request) override;
    bool shouldWaitForRenewalOfRequestedResource(
        platform::av::AssetResourceLoader& loader,
        const std::shared_ptr<platform::av::AssetResourceLoadingRequest>& request) override;

    const std::shared_ptr<ZelDRMProvider>& drmProvider() const { return drmProvider_; }
    const std::shared_ptr<platform::SerialQueue>& resourceLoadingRequestQueue() const {
        return resourceLoadingRequestQueue_;
    }

    /// The error a failed exchange finishes its request with.
    static platform::av::MediaError drmLoadingError();
    /// Whether `url` names a content key: its scheme is exactly "skd".
    static bool isContentKeyUrl(const std::string& url);
    /// The host of a content-key URL as bytes; none without a host.
    static std::optional<ZelDRMProvider::Bytes> assetIDData(const std::string& url);

private:
    explicit ZelAVAssetResourceLoaderDelegate(std::shared_ptr<ZelDRMProvider> drmProvider);
    bool shouldLoadOrRenewRequestedResource(
        const std::shared_ptr<platform::av::AssetResourceLoadingRequest>& request);
    void sendContentKeyRequest(
        const std::shared_ptr<platform::av::AssetResourceLoadingRequest>& request);

    const std::shared_ptr<ZelDRMProvider> drmProvider_;
    const std::shared_ptr<platform::SerialQueue> resourceLoadingRequestQueue_;
    // Filled from the content-key queue and from the main loop.
    platform::rx::SyncDisposeBag disposeBag_;
};

} // namespace zel
