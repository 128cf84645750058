// Feeds arbitrary bytes to the reader of key-server token replies: it yields a token that is
// never empty, or throws ZelParseError, and never crashes.
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/providers/drm/ZelDRMParsersVerimatrix.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zel::ZelDRMTokenParserVerimatrix parser;
    try {
        if (parser.parse(std::vector<std::uint8_t>(data, data + size)).empty())
            std::abort();
    } catch (const zel::ZelParseError&) {
    }
    return 0;
}
