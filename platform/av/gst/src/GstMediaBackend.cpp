#include "zel/platform/av/GstMediaBackend.hpp"

#include "ContentKeyProxy.hpp"
#include "GstAssetLoader.hpp"
#include "GstMediaPlayer.hpp"
#include "PipelineTeardown.hpp"
#include "PlaybinPipeline.hpp"

namespace zel::platform::av {

std::shared_ptr<GstMediaBackend> GstMediaBackend::create() {
    return create(Options{});
}

std::shared_ptr<GstMediaBackend> GstMediaBackend::create(Options options) {
    PlaybinPipeline::preparePlugins();
    return std::shared_ptr<GstMediaBackend>(new GstMediaBackend(options));
}

std::shared_ptr<MediaPlayer> GstMediaBackend::makePlayer() {
    return GstMediaPlayer::create(options_.sync, options_.stallTimeout);
}

std::shared_ptr<UrlAsset> GstMediaBackend::makeUrlAsset(const std::string& url) {
    return UrlAsset::create(url, std::make_shared<GstAssetLoader>());
}

bool GstMediaBackend::waitForTeardowns(double seconds) {
    const bool pipelines = PipelineTeardown::waitForAll(seconds);
    return ContentKeyProxy::waitForStops(seconds) && pipelines;
}

int GstMediaBackend::pendingTeardownCount() {
    return PipelineTeardown::pending() + ContentKeyProxy::pendingStops();
}

} // namespace zel::platform::av
