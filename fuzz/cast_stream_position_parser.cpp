// Feeds arbitrary bytes to the parser of the receiver's stream-position messages: every input
// is a position whose numbers stay finite and within range, and nothing throws or crashes.
#include "zel/cast/ReceiverJson.hpp"
#include "zel/cast/ZelChromecastMessageChannelParsers.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > zel::maxReceiverSeconds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto info =
        zel::ZelChromecastMessageChannelParserStreamPositionInformation().parse(bytes);
    if (!info)
        std::abort();
    check(info->currentStreamPosition);
    check(info->streamDuration);
    if (info->seekableRange) {
        check(info->seekableRange->start);
        check(info->seekableRange->end);
    }
    return 0;
}
