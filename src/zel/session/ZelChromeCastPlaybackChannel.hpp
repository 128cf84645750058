#pragma once

#include "zel/config/MetaData.hpp"
#include "zel/session/ZelMediaPlaybackChannel.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zel {

class ZelChromeCastConfig;
class ZelPlaybackOptions;
class ZelURLAsset;

/// What the media session needs of the channel that plays on a cast receiver. Casting installs
/// the maker of its channel with `setMaker`; until then a session has no cast channel to hand
/// over to.
class ZelChromeCastPlaybackChannel : public ZelMediaPlaybackChannel {
public:
    /// The cast settings, the session's URL asset, the video id and the video's metadata.
    using Maker = std::function<std::shared_ptr<ZelChromeCastPlaybackChannel>(
        std::shared_ptr<ZelChromeCastConfig>, std::shared_ptr<ZelURLAsset>,
        std::optional<std::int64_t>, ZelPlayerConfigMetaData)>;

    /// A new inactive channel of the installed kind; null when none is installed.
    static std::shared_ptr<ZelChromeCastPlaybackChannel>
    make(std::shared_ptr<ZelChromeCastConfig> config, std::shared_ptr<ZelURLAsset> asset,
         std::optional<std::int64_t> videoId, ZelPlayerConfigMetaData metaData);
    /// Empty removes the installed maker.
    static void setMaker(Maker maker);

    ZelMediaPlaybackChannelType type() const override {
        return ZelMediaPlaybackChannelType::chromeCast;
    }
    /// The autoplay flag and start date the receiver's load request carries; shared with the
    /// configuration.
    virtual void setPlaybackOptions(std::shared_ptr<ZelPlaybackOptions> options) = 0;
};

} // namespace zel
