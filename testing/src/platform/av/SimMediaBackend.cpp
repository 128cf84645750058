/*
 * Keeps a media script for each URL and makes players and assets that behave by it. An asset's
 * loader takes a copy of the script when the asset is made and a player looks it up when it gets
 * an item, so a script has to be set before these steps. Players are tracked by weak references,
 * which do not keep them alive.
 */
#include "zel/platform/av/UrlAsset.hpp"
#include "zel/testing/platform/av/SimMediaPlayer.hpp"

#include "zel/platform/RunLoop.hpp"

#include <algorithm>

namespace zel::platform::av {

namespace {

class SimAssetLoader final : public AssetLoader {
public:
    explicit SimAssetLoader(SimMediaScript script) : script_(std::move(script)) {}

    void load(const UrlAsset&, std::function<void(AssetDescription)> done) override {
        AssetDescription description;
        // A scripted error makes the asset unplayable, but duration and audio options are still
        // delivered with it.
        description.playable = !script_.assetLoadError;
        description.duration = script_.duration;
        description.error = script_.assetLoadError;
        if (!script_.audioOptions.empty())
            description.selectionGroups.push_back(
                {MediaCharacteristic::audible, script_.audioOptions});
        // The block holds its own copy of the description, so it can deliver even if the loader is
        // gone by then. The delay follows the main loop's clock.
        RunLoop::main()->postAfter(script_.assetLoadDelay,
                                   [done, description] { done(description); });
    }

private:
    SimMediaScript script_;
};

} // namespace

std::shared_ptr<SimMediaBackend> SimMediaBackend::create() {
    return std::shared_ptr<SimMediaBackend>(new SimMediaBackend());
}

void SimMediaBackend::script(const std::string& url, SimMediaScript script) {
    scripts_[url] = std::move(script);
}

SimMediaScript SimMediaBackend::scriptFor(const std::string& url) const {
    auto found = scripts_.find(url);
    // An unknown URL is played with the default script and is not an error.
    return found == scripts_.end() ? SimMediaScript{} : found->second;
}

std::shared_ptr<MediaPlayer> SimMediaBackend::makePlayer() {
    auto player = SimMediaPlayer::create(shared_from_this());
    // Dropped here, so that the list does not grow with players long gone.
    std::erase_if(players_, [](const auto& weak) { return weak.expired(); });
    players_.push_back(player);
    return player;
}

std::shared_ptr<UrlAsset> SimMediaBackend::makeUrlAsset(const std::string& url) {
    return UrlAsset::create(url, std::make_shared<SimAssetLoader>(scriptFor(url)));
}

// Returns the players still alive, in the order they were made; the result keeps them alive while
// it is held.
std::vector<std::shared_ptr<SimMediaPlayer>> SimMediaBackend::players() const {
    std::vector<std::shared_ptr<SimMediaPlayer>> result;
    for (const auto& weak : players_)
        if (auto player = weak.lock())
            result.push_back(player);
    return result;
}

} // namespace zel::platform::av
