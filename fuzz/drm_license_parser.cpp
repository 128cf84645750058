// Feeds arbitrary bytes to the reader of key-server licence replies: it yields a key response
// that is never empty and never the reply itself, or throws ZelParseError, and never crashes.
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/providers/drm/ZelDRMParsersVerimatrix.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> reply(data, data + size);
    zel::ZelDRMLicenseParserVerimatrix parser;
    try {
        const auto key = parser.parse(reply);
        if (key.empty() || key == reply)
            std::abort();
    } catch (const zel::ZelParseError&) {
    }
    return 0;
}
