/*
 * Carries a resource request to a delegate on the delegate's own queue and collects the answer in
 * the request object. A request gathers bytes and a content type under its mutex until it is
 * finished, with or without an error, and then its finish handler runs with the request itself.
 * The loader ends a request with an error when nobody takes it. Once the delegate says that it
 * waits, finishing the request is up to the delegate.
 */
#include "zel/platform/av/AssetResourceLoader.hpp"

#include "zel/platform/SerialQueue.hpp"

namespace zel::platform::av {

std::shared_ptr<AssetResourceLoadingRequest>
AssetResourceLoadingRequest::create(std::string url, KeyRequestFunction keyRequest,
                                    FinishHandler onFinish) {
    return std::shared_ptr<AssetResourceLoadingRequest>(new AssetResourceLoadingRequest(
        std::move(url), std::move(keyRequest), std::move(onFinish)));
}

AssetResourceLoadingRequest::AssetResourceLoadingRequest(std::string url,
                                                         KeyRequestFunction keyRequest,
                                                         FinishHandler onFinish)
    : url_(std::move(url)), keyRequest_(std::move(keyRequest)), onFinish_(std::move(onFinish)) {}

AssetResourceLoadingRequest::Data
AssetResourceLoadingRequest::streamingContentKeyRequestData(const Data& certificate,
                                                            const Data& contentId) const {
    // Without a key function the call throws instead of returning empty data, so a caller can't
    // mistake a refusal for an empty key request.
    if (!keyRequest_)
        throw MediaException({MediaErrorCode::contentIsNotAuthorized,
                              "This resource does not take content-key requests", url_});
    return keyRequest_(certificate, contentId);
}

void AssetResourceLoadingRequest::respondWithData(const Data& data) {
    // Each call appends, so an answer may come in pieces; bytes that come after the finish are
    // dropped.
    std::lock_guard lock(mutex_);
    if (!finished_)
        data_.insert(data_.end(), data.begin(), data.end());
}

void AssetResourceLoadingRequest::setContentType(std::string type) {
    std::lock_guard lock(mutex_);
    contentType_ = std::move(type);
}

void AssetResourceLoadingRequest::finishLoading() {
    finish(std::nullopt);
}

void AssetResourceLoadingRequest::finishLoadingWithError(MediaError error) {
    finish(std::move(error));
}

void AssetResourceLoadingRequest::finish(std::optional<MediaError> error) {
    // The handler is taken out under the lock but called after it is released, because it gets
    // this request and may call getters such as respondedData() or error(), which lock the same
    // mutex.
    FinishHandler handler;
    {
        std::lock_guard lock(mutex_);
        // The first finish wins: a later one changes neither the error nor calls the handler
        // again.
        if (finished_)
            return;
        finished_ = true;
        error_ = std::move(error);
        handler = std::move(onFinish_);
        // A moved-from function may still hold something, so it is emptied explicitly.
        onFinish_ = nullptr;
    }
    if (handler)
        handler(*this);
}

bool AssetResourceLoadingRequest::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

AssetResourceLoadingRequest::Data AssetResourceLoadingRequest::respondedData() const {
    std::lock_guard lock(mutex_);
    return data_;
}

std::optional<std::string> AssetResourceLoadingRequest::contentType() const {
    std::lock_guard lock(mutex_);
    return contentType_;
}

std::optional<MediaError> AssetResourceLoadingRequest::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::shared_ptr<AssetResourceLoader> AssetResourceLoader::create() {
    return std::shared_ptr<AssetResourceLoader>(new AssetResourceLoader());
}

void AssetResourceLoader::setDelegate(std::weak_ptr<AssetResourceLoaderDelegate> delegate,
                                      std::shared_ptr<SerialQueue> queue) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
}

std::shared_ptr<AssetResourceLoaderDelegate> AssetResourceLoader::delegate() const {
    std::lock_guard lock(mutex_);
    // The loader holds its delegate weakly; the caller gets an owning pointer that keeps it alive
    // during a call, or null once it is gone.
    return delegate_.lock();
}

std::shared_ptr<SerialQueue> AssetResourceLoader::delegateQueue() const {
    std::lock_guard lock(mutex_);
    return queue_;
}

void AssetResourceLoader::issueRequest(std::shared_ptr<AssetResourceLoadingRequest> request,
                                       bool renewal) {
    auto queue = delegateQueue();
    auto declined = [request] {
        request->finishLoadingWithError({MediaErrorCode::contentIsNotAuthorized,
                                         "No one answered the resource request", request->url()});
    };
    // With nobody to ask, the request fails right here on the caller's thread, before issueRequest
    // returns.
    if (!queue || !delegate()) {
        declined();
        return;
    }
    // The queued block keeps the request alive but not the loader; a loader freed in the meantime
    // counts as no delegate.
    std::weak_ptr<AssetResourceLoader> weakSelf = weak_from_this();
    queue->async([weakSelf, request, renewal, declined] {
        auto self = weakSelf.lock();
        auto delegate = self ? self->delegate() : nullptr;
        // The delegate is read again on the queue, since it may have gone or been replaced after
        // the check above. True means it will finish the request itself, possibly later; false
        // declines it at once.
        const bool waits =
            delegate &&
            (renewal ? delegate->shouldWaitForRenewalOfRequestedResource(*self, request)
                     : delegate->shouldWaitForLoadingOfRequestedResource(*self, request));
        if (!waits)
            declined();
    });
}

} // namespace zel::platform::av
