// Feeds arbitrary bytes to the reader of token replies: it yields a record and never throws or
// crashes. A stream URL exists only for a successful reply, is http or https, and ends with
// the token as its one "hdnea" query item: read back unchanged, and sent as issued when it
// holds only what a query may carry.
#include "zel/platform/PercentEncoding.hpp"
#include "zel/providers/streamaccess/ZelAkamaiStreamAccessParser.hpp"

#include <algorithm>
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
    const auto token = reply.authentication.value_or("");
    const auto items = reply.streamUrl->queryItems();
    if (items.empty() || items.back().name != "hdnea")
        std::abort();
    // A token's own escapes are sent as they are, so only a token without "%" reads back as is.
    if (token.find('%') == std::string::npos && items.back().value != token)
        std::abort();
    const bool queryMayCarry = std::all_of(token.begin(), token.end(), [](char c) {
        return c != '&' && c != '%' &&
               zel::platform::isInCharacterSet(c, zel::platform::CharacterSet::urlQueryAllowed);
    });
    const auto& query = reply.streamUrl->query().value_or("");
    const auto item = "hdnea=" + token;
    if (queryMayCarry && (query.size() < item.size() ||
                          query.compare(query.size() - item.size(), item.size(), item) != 0))
        std::abort();
    return 0;
}
