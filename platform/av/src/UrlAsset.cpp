/*
 * Loads the description of a media URL once and answers questions about it from the stored result.
 * Requests made during a load share that load: their keys are marked as loading and their
 * completions queue up until finishLoading, posted to the main run loop, settles both. Once a
 * description is stored, later requests are settled from it without asking the loader. Until then
 * the getters report an unplayable asset with NaN duration and no selection groups.
 */
#include "zel/platform/av/UrlAsset.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/av/AssetResourceLoader.hpp"

#include <algorithm>
#include <cmath>

namespace zel::platform::av {

std::shared_ptr<UrlAsset> UrlAsset::create(std::string url, std::shared_ptr<AssetLoader> loader) {
    return std::shared_ptr<UrlAsset>(new UrlAsset(std::move(url), std::move(loader)));
}

UrlAsset::UrlAsset(std::string url, std::shared_ptr<AssetLoader> loader)
    : url_(std::move(url)), loader_(std::move(loader)),
      resourceLoader_(AssetResourceLoader::create()) {}

void UrlAsset::loadValuesAsynchronously(std::vector<std::string> keys,
                                        std::function<void()> completion) {
    // Keys already loaded, failed or loading keep their status; a cancelled key can be requested
    // again. With a description at hand the key stays unknown until the posted finishLoading
    // settles it.
    for (const auto& key : keys)
        if (keyStatus_[key] == AssetKeyStatus::unknown ||
            keyStatus_[key] == AssetKeyStatus::cancelled)
            keyStatus_[key] = description_ ? AssetKeyStatus::unknown : AssetKeyStatus::loading;
    // Even a known result is delivered through the run loop, so the completion never runs inside
    // this call.
    if (description_) {
        auto description = *description_;
        RunLoop::main()->post([self = shared_from_this(), description, completion] {
            self->finishLoading(description);
            if (completion)
                completion();
        });
        return;
    }
    if (completion)
        pendingCompletions_.push_back(std::move(completion));
    // A load is under way and will settle these keys and the queued completion, so the loader is
    // not asked twice.
    if (loading_)
        return;
    loading_ = true;
    if (!loader_) {
        AssetDescription failed;
        failed.error = MediaError{MediaErrorCode::fileFormatNotRecognized,
                                  "No backend loads this asset", url_};
        RunLoop::main()->post([self = shared_from_this(), failed] { self->finishLoading(failed); });
        return;
    }
    // The loader's callback holds the asset weakly, so a pending load does not keep it alive; a
    // result that arrives after its destruction is dropped.
    std::weak_ptr<UrlAsset> weak = weak_from_this();
    loader_->load(*this, [weak](AssetDescription description) {
        RunLoop::main()->post([weak, description = std::move(description)] {
            if (auto self = weak.lock())
                self->finishLoading(description);
        });
    });
}

void UrlAsset::finishLoading(AssetDescription description) {
    loading_ = false;
    // The first description stays; the cached path passes the same one in again only to settle new
    // keys.
    if (!description_)
        description_ = std::move(description);
    for (auto& [key, status] : keyStatus_)
        if (status == AssetKeyStatus::loading || status == AssetKeyStatus::unknown)
            status = description_->error ? AssetKeyStatus::failed : AssetKeyStatus::loaded;
    // The queue is emptied before any completion runs, so one that calls cancelLoading cannot
    // clear the list being walked.
    auto completions = std::move(pendingCompletions_);
    pendingCompletions_.clear();
    for (auto& completion : completions)
        completion();
}

AssetKeyStatus UrlAsset::statusOfValue(const std::string& key,
                                       std::optional<MediaError>& error) const {
    auto found = keyStatus_.find(key);
    if (found == keyStatus_.end())
        return AssetKeyStatus::unknown;
    // The error is written only for a failed key; otherwise the caller's value is left as it was.
    if (found->second == AssetKeyStatus::failed && description_ && description_->error)
        error = description_->error;
    return found->second;
}

// Drops the waiting completions without running them, but does not stop the loader: its result is
// still stored when it arrives. Cancelled keys stay cancelled until they are requested again.
void UrlAsset::cancelLoading() {
    for (auto& [key, status] : keyStatus_)
        if (status == AssetKeyStatus::loading)
            status = AssetKeyStatus::cancelled;
    pendingCompletions_.clear();
}

bool UrlAsset::isPlayable() const {
    return description_ && description_->playable && !description_->error;
}

double UrlAsset::duration() const {
    return description_ ? description_->duration : std::nan("");
}

std::vector<MediaCharacteristic>
UrlAsset::availableMediaCharacteristicsWithMediaSelectionOptions() const {
    std::vector<MediaCharacteristic> result;
    if (description_)
        for (const auto& group : description_->selectionGroups)
            if (!group.options.empty())
                result.push_back(group.characteristic);
    return result;
}

std::optional<MediaSelectionGroup>
UrlAsset::mediaSelectionGroup(MediaCharacteristic characteristic) const {
    if (description_)
        for (const auto& group : description_->selectionGroups)
            if (group.characteristic == characteristic)
                return group;
    return std::nullopt;
}

void UrlAsset::setMediaSelectionGroup(MediaSelectionGroup group) {
    // Setting a group before any load creates a playable description with NaN duration, and later
    // requests are then settled from it.
    if (!description_)
        description_ = AssetDescription{true, std::nan(""), std::nullopt, {}};
    auto& groups = description_->selectionGroups;
    auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
        return g.characteristic == group.characteristic;
    });
    if (found != groups.end())
        *found = std::move(group);
    else
        groups.push_back(std::move(group));
}

} // namespace zel::platform::av
