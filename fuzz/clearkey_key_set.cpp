// Feeds arbitrary bytes to the reader of ClearKey key sets that the key server's client and the
// GStreamer backend share: every key it yields holds 16 bytes, and it never crashes.
#include "zel/platform/av/ClearKeySet.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto set = zel::platform::av::ClearKeySet::read({data, data + size});
    if (!set)
        return 0;
    bool usable = false;
    for (const auto& key : set->keys()) {
        if (key.key && key.key->size() != 16)
            std::abort();
        usable = usable || (key.key && !key.id.empty());
        if (const auto found = set->keyFor(key.id); found && found->size() != 16)
            std::abort();
    }
    if (usable != set->hasUsableKey())
        std::abort();
    return 0;
}
