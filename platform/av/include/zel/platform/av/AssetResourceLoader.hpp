#pragma once

#include "zel/platform/av/MediaError.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform {
class SerialQueue;
}

namespace zel::platform::av {

class AssetResourceLoader;

/// A request of the backend for a resource it cannot load by itself, such as a content key.
/// The delegate answers it on the loader's queue, or later from anywhere; each request is
/// finished once.
class AssetResourceLoadingRequest
    : public std::enable_shared_from_this<AssetResourceLoadingRequest> {
public:
    using Data = std::vector<std::uint8_t>;
    /// Builds the key request message from the application certificate and the content id.
    using KeyRequestFunction = std::function<Data(const Data& certificate, const Data& contentId)>;
    using FinishHandler = std::function<void(const AssetResourceLoadingRequest&)>;

    static std::shared_ptr<AssetResourceLoadingRequest>
    create(std::string url, KeyRequestFunction keyRequest, FinishHandler onFinish = {});

    /// The URL of the requested resource ("skd://..." for a content key).
    const std::string& url() const { return url_; }

    /// The key request message for the application certificate and content id; throws
    /// MediaException when it cannot be made.
    Data streamingContentKeyRequestData(const Data& certificate, const Data& contentId) const;

    /// Hands (part of) the resource; successive calls append.
    void respondWithData(const Data& data);
    /// The type of what was handed ("content key" for a streaming key).
    void setContentType(std::string type);
    void finishLoading();
    void finishLoadingWithError(MediaError error);

    bool isFinished() const;
    Data respondedData() const;
    std::optional<std::string> contentType() const;
    std::optional<MediaError> error() const;

    static constexpr const char* kStreamingContentKeyType = "streaming-content-key";

private:
    AssetResourceLoadingRequest(std::string url, KeyRequestFunction keyRequest,
                                FinishHandler onFinish);
    void finish(std::optional<MediaError> error);

    const std::string url_;
    const KeyRequestFunction keyRequest_;
    mutable std::mutex mutex_;
    FinishHandler onFinish_;
    bool finished_ = false;
    Data data_;
    std::optional<std::string> contentType_;
    std::optional<MediaError> error_;
};

/// Answers the resource requests of one asset. Held weakly by the loader.
class AssetResourceLoaderDelegate {
public:
    virtual ~AssetResourceLoaderDelegate() = default;
    /// Return true to answer `request` (now or later); false lets the request fail.
    virtual bool
    shouldWaitForLoadingOfRequestedResource(AssetResourceLoader&,
                                            const std::shared_ptr<AssetResourceLoadingRequest>&) {
        return false;
    }
    virtual bool
    shouldWaitForRenewalOfRequestedResource(AssetResourceLoader&,
                                            const std::shared_ptr<AssetResourceLoadingRequest>&) {
        return false;
    }
};

/// The resource loader of a URL asset: hands the backend's requests to its delegate, one at
/// a time, on the delegate's serial queue.
class AssetResourceLoader : public std::enable_shared_from_this<AssetResourceLoader> {
public:
    static std::shared_ptr<AssetResourceLoader> create();

    void setDelegate(std::weak_ptr<AssetResourceLoaderDelegate> delegate,
                     std::shared_ptr<SerialQueue> queue);
    std::shared_ptr<AssetResourceLoaderDelegate> delegate() const;
    std::shared_ptr<SerialQueue> delegateQueue() const;

    /// Called by the backend. Without a delegate, or when it declines, the request finishes
    /// with an error.
    void issueRequest(std::shared_ptr<AssetResourceLoadingRequest> request, bool renewal = false);

private:
    AssetResourceLoader() = default;
    mutable std::mutex mutex_;
    std::weak_ptr<AssetResourceLoaderDelegate> delegate_;
    std::shared_ptr<SerialQueue> queue_;
};

} // namespace zel::platform::av
