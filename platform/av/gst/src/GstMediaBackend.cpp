#include "zel/platform/av/GstMediaBackend.hpp"

#include "GstMediaPlayer.hpp"
#include "PlaybinPipeline.hpp"

#include "zel/platform/Url.hpp"
#include "zel/platform/av/UrlAsset.hpp"

#include <cmath>

namespace zel::platform::av {

namespace {

/// The pipeline learns a stream's duration and renditions only while it plays, so loading
/// the asset checks what can be checked up front: that the URL is one the pipeline takes.
class GstAssetLoader final : public AssetLoader {
public:
    void load(const UrlAsset& asset, std::function<void(AssetDescription)> done) override {
        AssetDescription description;
        description.duration = std::nan("");
        auto url = Url::parse(asset.url());
        const bool http = url && url->scheme() && url->host() &&
                          (*url->scheme() == "http" || *url->scheme() == "https");
        description.playable = http;
        if (!http)
            description.error = MediaError{MediaErrorCode::fileFormatNotRecognized,
                                           "Only http and https streams play", asset.url()};
        done(std::move(description));
    }
};

} // namespace

std::shared_ptr<GstMediaBackend> GstMediaBackend::create() {
    return create(Options{});
}

std::shared_ptr<GstMediaBackend> GstMediaBackend::create(Options options) {
    return std::shared_ptr<GstMediaBackend>(new GstMediaBackend(options));
}

std::shared_ptr<MediaPlayer> GstMediaBackend::makePlayer() {
    return GstMediaPlayer::create(options_.sync);
}

std::shared_ptr<UrlAsset> GstMediaBackend::makeUrlAsset(const std::string& url) {
    return UrlAsset::create(url, std::make_shared<GstAssetLoader>());
}

bool GstMediaBackend::waitForTeardowns(double seconds) {
    return GstPipeline::waitForTeardowns(seconds);
}

int GstMediaBackend::pendingTeardownCount() {
    return GstPipeline::pendingTeardowns();
}

} // namespace zel::platform::av
