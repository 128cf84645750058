// Feeds arbitrary bytes to the GStreamer backend's reader of ClearKey key sets: it yields a
// 16-byte key or none, and never crashes.
#include "ClearKey.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto keyId = zel::platform::av::ClearKey::keyIdFor({'c', '1'});
    const auto key = zel::platform::av::ClearKey::keyFrom({data, data + size}, keyId);
    if (key && key->size() != 16)
        std::abort();
    return 0;
}
