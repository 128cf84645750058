/*
 * Checks an asset by its URL alone, without any network access: an http or https URL with a host
 * counts as playable, and anything else gets an error naming it.
 */
#include "GstAssetLoader.hpp"

#include "zel/platform/Url.hpp"

#include <cmath>

namespace zel::platform::av {

void GstAssetLoader::load(const UrlAsset& asset, std::function<void(AssetDescription)> done) {
    AssetDescription description;
    // NaN stands for a duration not known yet.
    description.duration = std::nan("");
    auto url = Url::parse(asset.url());
    const bool http = url && url->host() && url->isWebAddress();
    description.playable = http;
    if (!http)
        description.error = MediaError{MediaErrorCode::fileFormatNotRecognized,
                                       "Only http and https streams play", asset.url()};
    done(std::move(description));
}

} // namespace zel::platform::av
