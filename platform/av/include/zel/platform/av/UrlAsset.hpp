#pragma once

#include "zel/platform/av/MediaError.hpp"
#include "zel/platform/av/MediaSelection.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform::av {

class AssetResourceLoader;
class UrlAsset;

/// State of one asynchronously loaded asset value.
enum class AssetKeyStatus { unknown, loading, loaded, failed, cancelled };

/// What a backend learns when it loads an asset.
struct AssetDescription {
    bool playable = false;
    /// NaN for a live stream or when not known before playback.
    double duration = 0.0;
    /// Set when loading failed; the keys then report `failed` with it.
    std::optional<MediaError> error;
    std::vector<MediaSelectionGroup> selectionGroups;
};

/// How a backend loads the values of an asset. `done` may run on any thread; the asset
/// moves the result to the main loop.
class AssetLoader {
public:
    virtual ~AssetLoader() = default;
    virtual void load(const UrlAsset& asset, std::function<void(AssetDescription)> done) = 0;
};

/// A media resource named by a URL. Its values ("playable", "duration") load on request;
/// selection groups may also be filled in later by the backend that plays it.
class UrlAsset : public std::enable_shared_from_this<UrlAsset> {
public:
    static constexpr const char* kPlayableKey = "playable";
    static constexpr const char* kDurationKey = "duration";

    static std::shared_ptr<UrlAsset> create(std::string url, std::shared_ptr<AssetLoader> loader);

    const std::string& url() const { return url_; }

    /// Loads `keys`; `completion` runs once on the main loop when all of them are loaded or
    /// failed. Keys already loaded complete without loading again.
    void loadValuesAsynchronously(std::vector<std::string> keys, std::function<void()> completion);
    /// The status of `key`. When it failed, `error` receives the cause; otherwise `error` is
    /// left as it was, so one variable can collect the failure of several keys.
    AssetKeyStatus statusOfValue(const std::string& key, std::optional<MediaError>& error) const;
    void cancelLoading();

    bool isPlayable() const;
    double duration() const;

    std::vector<MediaCharacteristic> availableMediaCharacteristicsWithMediaSelectionOptions() const;
    std::optional<MediaSelectionGroup>
    mediaSelectionGroup(MediaCharacteristic characteristic) const;
    /// Called by the backend that discovered the group while playing.
    void setMediaSelectionGroup(MediaSelectionGroup group);

    const std::shared_ptr<AssetResourceLoader>& resourceLoader() const { return resourceLoader_; }

private:
    UrlAsset(std::string url, std::shared_ptr<AssetLoader> loader);
    void finishLoading(AssetDescription description);

    const std::string url_;
    const std::shared_ptr<AssetLoader> loader_;
    const std::shared_ptr<AssetResourceLoader> resourceLoader_;
    std::map<std::string, AssetKeyStatus> keyStatus_;
    std::optional<AssetDescription> description_;
    std::vector<std::function<void()>> pendingCompletions_;
    bool loading_ = false;
};

} // namespace zel::platform::av
