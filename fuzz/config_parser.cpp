// Feeds arbitrary bytes to the configuration parser: it must either build a configuration or
// throw its one parse error, never crash or leak.
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/core/config/ZelPlayerConfigParser.hpp"
#include "zel/core/request/ZelDataRequestError.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto documentUrl = zel::platform::Url::parse("https://config.example.com/c.json");
    std::vector<std::uint8_t> bytes(data, data + size);
    try {
        auto config = zel::ZelPlayerConfigParser(documentUrl).parse(bytes);
        (void)config;
    } catch (const zel::ZelParseError&) {
    }
    return 0;
}
