/*
 * Turns an ad request into an ads manager. The loader passes the tag URL to a resolver and reports
 * the outcome to its weakly held delegate, either as an error or as a manager built from the
 * resolved ads. One beacon sender is shared by the loader, its resolvers and the managers it
 * makes.
 */
#include "zel/platform/ads/VastClient.hpp"

#include "BeaconSender.hpp"
#include "VastAdsManager.hpp"
#include "VastResolver.hpp"
#include "zel/platform/RunLoop.hpp"

#include <mutex>
#include <stdexcept>

namespace zel::platform::ads {

namespace {

class VastAdsLoader : public AdsLoader, public std::enable_shared_from_this<VastAdsLoader> {
public:
    void setDelegate(std::weak_ptr<AdsLoaderDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }

    void requestAds(std::shared_ptr<const AdsRequest> request) override {
        std::weak_ptr<VastAdsLoader> weak = weak_from_this();
        if (!request || !request->adTagUrl) {
            // Posted so that this failure, too, reaches the delegate after requestAds() has
            // returned.
            RunLoop::main()->post([weak, request] {
                if (auto self = weak.lock())
                    self->fail(request, {AdErrorCode::undefined, "the request has no ad tag"});
            });
            return;
        }
        auto resolver = std::make_shared<VastResolver>(beacons_);
        // The loader reports only while it lives; the resolver keeps itself alive meanwhile.
        resolver->resolve(*request->adTagUrl, [weak, request,
                                               beacons = beacons_](VastResolver::Result result) {
            auto self = weak.lock();
            if (!self)
                return;
            if (auto* error = std::get_if<AdError>(&result)) {
                self->fail(request, *error);
                return;
            }
            // Any result other than an error is the list of ads, which is moved into the manager.
            auto manager =
                VastAdsManager::create(std::move(std::get<0>(result)), request->displayContainer,
                                       request->contentPlayhead, beacons);
            // If the delegate is gone, the new manager is released unused.
            if (auto delegate = self->delegate_.lock())
                delegate->adsLoaderDidLoad(*self, AdsLoadedData{manager, request});
        });
    }

private:
    void fail(const std::shared_ptr<const AdsRequest>& request, const AdError& error) {
        if (auto delegate = delegate_.lock())
            delegate->adsLoaderDidFail(*this, request, error);
    }

    std::weak_ptr<AdsLoaderDelegate> delegate_;
    // Managers hold their own reference, so beacons can still be sent after the loader has gone.
    std::shared_ptr<BeaconSender> beacons_ = BeaconSender::create();
};

} // namespace

std::shared_ptr<AdsLoader> VastClient::makeLoader() {
    return std::make_shared<VastAdsLoader>();
}

std::shared_ptr<AdsBackend> makeDefaultAdsBackend() {
    return std::make_shared<VastClient>();
}

} // namespace zel::platform::ads
