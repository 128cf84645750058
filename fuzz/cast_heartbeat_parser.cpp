// Feeds arbitrary bytes to the parser of the receiver's heartbeat messages: every input is an
// error of the casting kind, and nothing throws or crashes.
#include "zel/cast/ZelChromecastMessageChannelParsers.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto error = zel::ZelChromecastMessageChannelParserHeartbeat().parse(bytes);
    if (error.code() != 1200 && error.code() != 1202)
        std::abort();
    return 0;
}
