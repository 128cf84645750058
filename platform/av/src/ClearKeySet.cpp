/*
 * Reads a JSON set of symmetric keys and looks them up by id. A response that isn't an object with
 * a "keys" array gives no set at all, while a malformed entry is just skipped. An entry with a
 * readable id but an unusable key stays in the set without its key.
 */
#include "zel/platform/av/ClearKeySet.hpp"

#include "zel/platform/Base64.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace zel::platform::av {

namespace {

constexpr std::size_t kKeyBytes = 16;

} // namespace

std::optional<ClearKeySet> ClearKeySet::read(const Data& response) {
    // The last argument turns exceptions off: broken JSON comes back as a discarded value.
    const auto json = nlohmann::json::parse(response.begin(), response.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto keys = json.find("keys");
    if (keys == json.end() || !keys->is_array())
        return std::nullopt;
    ClearKeySet set;
    for (const auto& key : *keys) {
        if (!key.is_object())
            continue;
        const auto kty = key.find("kty");
        const auto kid = key.find("kid");
        const auto k = key.find("k");
        // The types are checked first because get_ref below throws on a value that isn't a string.
        if (kty == key.end() || kid == key.end() || k == key.end() || !kty->is_string() ||
            !kid->is_string() || !k->is_string() || *kty != "oct")
            continue;
        auto id = base64Decode(kid->get_ref<const std::string&>(), Base64Alphabet::url);
        if (!id)
            continue;
        auto bytes = base64Decode(k->get_ref<const std::string&>(), Base64Alphabet::url);
        // A key that decodes to 15 bytes, for example, is dropped while its id stays.
        if (bytes && bytes->size() != kKeyBytes)
            bytes.reset();
        set.keys_.push_back({std::move(*id), std::move(bytes)});
    }
    return set;
}

std::optional<ClearKeySet::Data> ClearKeySet::keyFor(const Data& keyId) const {
    if (keyId.empty())
        return std::nullopt;
    // Key ids compare as bytes: padding is optional in the URL alphabet.
    const auto found =
        std::find_if(keys_.begin(), keys_.end(), [&](const Key& key) { return key.id == keyId; });
    // The first entry with the id decides, even when it has no key and a later duplicate has one.
    return found == keys_.end() ? std::nullopt : found->key;
}

bool ClearKeySet::hasUsableKey() const {
    // Entries with an empty id don't count, as keyFor never returns them.
    return std::any_of(keys_.begin(), keys_.end(),
                       [](const Key& key) { return !key.id.empty() && key.key; });
}

} // namespace zel::platform::av
