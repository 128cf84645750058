#pragma once

#include "zel/platform/ads/AdsTypes.hpp"
#include "zel/platform/ads/VastDocument.hpp"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zel::platform::ads {

class BeaconSender;

/// An inline linear ad with the tracking, clicks and verifications of every wrapper that led
/// to it.
struct ResolvedAd {
    std::string id;
    std::vector<std::string> impressions;
    std::vector<std::string> errors;
    VastLinear linear;
    std::vector<VastVerification> verifications;
};

/// Turns an ad tag into the linear ads to play: fetches it, reads it, picks the pod (ads with
/// a sequence, in sequence order) or else the first ad, and follows wrappers to their inline
/// ads, at most `VastLimits::maxWrapperDepth` deep and never through the same address twice.
/// Ads that fail are dropped (their error URLs are called), among them inline ads with only
/// non-linear creatives (201); when none is left the first failure is the result.
class VastResolver : public std::enable_shared_from_this<VastResolver> {
public:
    using Result = std::variant<std::vector<ResolvedAd>, AdError>;
    using Done = std::function<void(Result)>;

    static constexpr double fetchTimeout = 8.0;

    VastResolver(std::shared_ptr<BeaconSender> beacons) : beacons_(std::move(beacons)) {}
    void resolve(const std::string& adTagUrl, Done done);

private:
    struct Chain {
        std::vector<std::string> visited;
        std::vector<ResolvedAd> inherited; // one entry per wrapper above
    };
    void fetch(const std::string& url, Chain chain, Done done);
    void read(const std::string& body, Chain chain, Done done);
    void resolveAds(std::vector<VastAd> ads, std::size_t index, Chain chain,
                    std::vector<ResolvedAd> found, std::optional<AdError> firstError, Done done);
    void fail(const std::vector<std::string>& errorUrls, const Chain& chain, const AdError& error);

    std::shared_ptr<BeaconSender> beacons_;
};

} // namespace zel::platform::ads
