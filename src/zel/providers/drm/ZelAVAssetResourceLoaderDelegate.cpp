/*
 * Accepts content-key requests and answers each one through a chain of asynchronous steps: the
 * provider's certificate, the key request data the platform builds from it, then the provider's
 * key response. Loading and renewal share one path, so a renewal repeats the whole chain. The
 * callbacks run on the main scheduler and capture the delegate and the request by shared pointer,
 * which keeps both alive until the chain ends. The subscriptions of both provider calls are held
 * in one bag shared by all requests.
 */
#include "zel/providers/drm/ZelAVAssetResourceLoaderDelegate.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/SerialQueue.hpp"
#include "zel/platform/Url.hpp"

namespace zel {

namespace rx = platform::rx;
using platform::av::AssetResourceLoadingRequest;
using RequestPtr = std::shared_ptr<AssetResourceLoadingRequest>;

// The constructor is private, so std::make_shared could not reach it. Going through here
// guarantees a shared owner, which shared_from_this() in sendContentKeyRequest depends on.
std::shared_ptr<ZelAVAssetResourceLoaderDelegate>
ZelAVAssetResourceLoaderDelegate::create(std::shared_ptr<ZelDRMProvider> drmProvider) {
    return std::shared_ptr<ZelAVAssetResourceLoaderDelegate>(
        new ZelAVAssetResourceLoaderDelegate(std::move(drmProvider)));
}

// The provider must not be null: it is stored as given, and sendContentKeyRequest dereferences it
// without a check.
ZelAVAssetResourceLoaderDelegate::ZelAVAssetResourceLoaderDelegate(
    std::shared_ptr<ZelDRMProvider> drmProvider)
    : drmProvider_(std::move(drmProvider)),
      resourceLoadingRequestQueue_(
          platform::RunLoop::main()->makeSerialQueue(resourceRequestsQueueLabel)) {}

platform::av::MediaError ZelAVAssetResourceLoaderDelegate::drmLoadingError() {
    return {drmLoadingErrorCode, drmLoadingErrorDomain};
}

bool ZelAVAssetResourceLoaderDelegate::isContentKeyUrl(const std::string& url) {
    // Compared as written: the scheme test is case-sensitive.
    const auto colon = url.find(':');
    return colon != std::string::npos && url.compare(0, colon, "skd") == 0;
}

std::optional<ZelDRMProvider::Bytes>
ZelAVAssetResourceLoaderDelegate::assetIDData(const std::string& url) {
    const auto parsed = platform::Url::parse(url);
    if (!parsed || !parsed->host() || parsed->host()->empty())
        return std::nullopt;
    const auto& host = *parsed->host();
    return ZelDRMProvider::Bytes(host.begin(), host.end());
}

bool ZelAVAssetResourceLoaderDelegate::shouldWaitForLoadingOfRequestedResource(
    platform::av::AssetResourceLoader&, const RequestPtr& request) {
    return shouldLoadOrRenewRequestedResource(request);
}

bool ZelAVAssetResourceLoaderDelegate::shouldWaitForRenewalOfRequestedResource(
    platform::av::AssetResourceLoader&, const RequestPtr& request) {
    return shouldLoadOrRenewRequestedResource(request);
}

bool ZelAVAssetResourceLoaderDelegate::shouldLoadOrRenewRequestedResource(
    const RequestPtr& request) {
    if (!request || !isContentKeyUrl(request->url()))
        return false;
    // The answer is true even when this call finishes the request at once with an error, because
    // the request has then been dealt with here and is not declined.
    sendContentKeyRequest(request);
    return true;
}

void ZelAVAssetResourceLoaderDelegate::sendContentKeyRequest(const RequestPtr& request) {
    // A request the platform has already given up on (its player stopped before it needed the
    // key) costs the key service nothing more.
    if (request->isFinished())
        return;
    const auto contentId = assetIDData(request->url());
    // A key URL without a content id can never be answered: finishing it without data would
    // hand the player an empty key as if it were one.
    if (!contentId) {
        request->finishLoadingWithError(drmLoadingError());
        return;
    }
    auto self = shared_from_this();
    // Drops the cause on purpose, so each failing step reports the same domain and code.
    auto fail = [request](std::exception_ptr) {
        request->finishLoadingWithError(drmLoadingError());
    };
    disposeBag_.insert(
        drmProvider_->certificate()
            .observeOn(rx::MainScheduler::instance())
            .subscribe(
                [self, request, contentId, fail](const ZelDRMProvider::Bytes& certificate) {
                    // The platform may have finished the request while the certificate was on its
                    // way, so the state is checked again before any key request data is made.
                    if (request->isFinished())
                        return;
                    ZelDRMProvider::Bytes spc;
                    try {
                        spc = request->streamingContentKeyRequestData(certificate, *contentId);
                    } catch (...) {
                        request->finishLoadingWithError(drmLoadingError());
                        return;
                    }
                    // This inner subscription is added from the main loop, possibly while another
                    // request adds its outer one from the content-key queue; hence the
                    // synchronised bag.
                    self->disposeBag_.insert(
                        self->drmProvider_->contentKeyContext(spc)
                            .observeOn(rx::MainScheduler::instance())
                            .subscribe(
                                // The exchange keeps the delegate: its bag must not end the
                                // exchange before the request is finished.
                                [self, request](const ZelDRMProvider::Bytes& keyResponse) {
                                    request->respondWithData(keyResponse);
                                    request->setContentType(
                                        AssetResourceLoadingRequest::kStreamingContentKeyType);
                                    // Must come last: it closes the request, so the data and the
                                    // content type have to be in place before it.
                                    request->finishLoading();
                                },
                                [self, fail](std::exception_ptr error) { fail(error); }));
                },
                [self, fail](std::exception_ptr error) { fail(error); }));
}

} // namespace zel
