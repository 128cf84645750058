#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zel::platform::av {

/// A ClearKey key response: a JSON Web Key set, `{"keys":[{"kty":"oct","kid":...,"k":...}]}`,
/// key ids and keys in base64url (padding optional). Both the key server's client and the
/// media backend read key responses through it, so that what one takes for a key the other
/// does too.
class ClearKeySet {
public:
    using Data = std::vector<std::uint8_t>;

    /// An "oct" key of the set whose "kid" and "k" are texts and whose id reads as base64url.
    struct Key {
        Data id;
        /// The AES key; none unless "k" reads as base64url and holds 16 bytes.
        std::optional<Data> key;
    };

    /// The key set `response` holds; none when it is no JSON object with a "keys" array.
    /// Members of that array that are no such key are passed over.
    static std::optional<ClearKeySet> read(const Data& response);

    /// The 16-byte AES key for `keyId`: the first key of that id decides; none when it holds no
    /// usable key or the set has no key of that id (an empty id names none).
    std::optional<Data> keyFor(const Data& keyId) const;
    /// Whether some key has an id and 16 key bytes.
    bool hasUsableKey() const;

    const std::vector<Key>& keys() const { return keys_; }

private:
    std::vector<Key> keys_;
};

} // namespace zel::platform::av
