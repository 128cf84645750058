// The default ads backend of a build without the VAST client (ZEL_WITH_VAST=OFF): every ad
// request fails with an ad error, so an ad slot ends at once and the content plays on.
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ads/AdsLoader.hpp"

namespace zel::platform::ads {

namespace {

class UnavailableAdsLoader : public AdsLoader,
                             public std::enable_shared_from_this<UnavailableAdsLoader> {
public:
    void setDelegate(std::weak_ptr<AdsLoaderDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }

    void requestAds(std::shared_ptr<const AdsRequest> request) override {
        // Never during requestAds: the delegate hears of the failure on a later turn.
        std::weak_ptr<UnavailableAdsLoader> weak = weak_from_this();
        RunLoop::main()->post([weak, request] {
            auto self = weak.lock();
            auto delegate = self ? self->delegate_.lock() : nullptr;
            if (delegate)
                delegate->adsLoaderDidFail(
                    *self, request,
                    {AdErrorCode::undefined, "this build has no ads client (built without VAST)"});
        });
    }

private:
    std::weak_ptr<AdsLoaderDelegate> delegate_;
};

class UnavailableAdsBackend : public AdsBackend {
public:
    std::shared_ptr<AdsLoader> makeLoader() override {
        return std::make_shared<UnavailableAdsLoader>();
    }
};

} // namespace

std::shared_ptr<AdsBackend> makeDefaultAdsBackend() {
    return std::make_shared<UnavailableAdsBackend>();
}

} // namespace zel::platform::ads
