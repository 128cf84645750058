// Feeds arbitrary bytes to the reader of token replies: it yields a record and never throws or
// crashes. A stream URL exists only for a successful reply, is http or https, and ends with
// the token as its one "hdnea" query item.
#include "zel/providers/streamaccess/ZelAkamaiStreamAccessParser.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    const auto reply = zel::ZelAkamaiStreamAccessParser().parse(bytes);
    if (!reply.streamUrl)
        return 0;
    if (reply.status != zel::ZelAkamaiStreamAccessStatus::success)
        std::abort();
    const auto& scheme = reply.streamUrl->scheme();
    if (scheme != "http" && scheme != "https")
        std::abort();
    const auto items = reply.streamUrl->queryItems();
    if (items.empty() || items.back().name != "hdnea" ||
        items.back().value != reply.authentication.value_or(""))
        std::abort();
    return 0;
}
