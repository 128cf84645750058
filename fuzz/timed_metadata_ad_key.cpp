// Feeds arbitrary text, as a timed-metadata item carries it, to the reader of the "ad_key"
// JSON and the key to the ad-tag URL it makes: whatever the stream says, the URL stays on the
// trigger's scheme and host, and nothing throws or crashes.
#include "zel/platform/Url.hpp"
#include "zel/session/ZelTimedMetaDataObserver.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto observer =
        zel::ZelTimedMetaDataObserver::create(nullptr, "https://ads.example/trigger?key=");
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto key = zel::ZelTimedMetaDataObserver::adKeyOf(text);
    if (!key)
        return 0;
    const auto url = observer->adTagUrl(*key);
    if (!url || url->scheme() != "https" || url->host() != "ads.example" ||
        url->path() != "/trigger")
        std::abort();
    return 0;
}
