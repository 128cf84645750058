// Feeds arbitrary bytes, split into lines as libcurl hands them over, to the reader of reply
// headers: it never crashes, never holds more than its limit, and stops at the limit.
#include "zel/platform/net/HttpHeaderCollector.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    zel::platform::HttpHeaderCollector collector;
    std::size_t taken = 0;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
        rest.remove_prefix(line.size());
        if (collector.addLine(line))
            taken += line.size();
        else if (!collector.tooLarge())
            std::abort();
    }
    std::size_t held = 0;
    for (const auto& [name, value] : collector.headers())
        held += name.size() + value.size();
    if (taken > zel::platform::maxHeaderBytes || held > taken)
        std::abort();
    return 0;
}
