#pragma once

#include "zel/platform/av/UrlAsset.hpp"

namespace zel::platform::av {

/// The pipeline learns a stream's duration and renditions only while it plays, so loading
/// the asset checks what can be checked up front: that the URL is one the pipeline takes.
class GstAssetLoader final : public AssetLoader {
public:
    void load(const UrlAsset& asset, std::function<void(AssetDescription)> done) override;
};

} // namespace zel::platform::av
