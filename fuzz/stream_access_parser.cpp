// Feeds arbitrary bytes to the reader of stream-access replies, both as a successful reply and
// as the body of a failed one: it yields a record, a parse error or a ZelError, and never
// crashes. Whatever URL it reads is an http or https URL.
#include "zel/ZelError.hpp"
#include "zel/providers/streamaccess/ZelStreamAccessParser.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void checkHttp(const std::optional<zel::platform::Url>& url) {
    if (url && url->scheme() != "http" && url->scheme() != "https")
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    zel::ZelStreamAccessParser parser;
    try {
        const auto reply = parser.parse(bytes);
        checkHttp(reply.akamaiStreamAccessUrl);
        checkHttp(reply.streamUrl);
        if (reply.akamaiStreamAccessUrl && reply.streamUrl)
            std::abort();
    } catch (const zel::ZelParseError&) {
    }
    const auto error = parser.composeError(std::nullopt, bytes, std::nullopt);
    if (!zel::asZelError(error))
        std::abort();
    return 0;
}
