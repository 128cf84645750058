// Feeds arbitrary bytes to the parser of ad-tag replies: it yields ad items or none, and never
// throws or crashes.
#include "zel/session/ZelTimedMetaDataAdTagParser.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    zel::ZelTimedMetaDataAdTagParser().parse(bytes);
    return 0;
}
