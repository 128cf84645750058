// Feeds arbitrary text to the URL parser, alone and against a base, and reads every part of
// what it yields: a URL reparses to itself, and nothing throws or crashes.
#include "zel/platform/Url.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void exercise(const zel::platform::Url& url) {
    url.scheme();
    url.host();
    url.port();
    url.path();
    url.query();
    url.fragment();
    url.lastPathComponent();
    url.pathExtension();
    const auto items = url.queryItems();
    if (!url.isAbsolute())
        return;
    url.withQueryItems(items);
    url.appendingQueryItem("a b", "c&d");
    url.appendingPathComponent("x/y z");
    const auto again = zel::platform::Url::parse(url.absoluteString());
    if (!again || again->absoluteString() != url.absoluteString())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto base = zel::platform::Url::parse("https://h.example/a/b/c?q=1#f");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto url = zel::platform::Url::parse(text))
        exercise(*url);
    if (const auto resolved = zel::platform::Url::parse(text, *base))
        exercise(*resolved);
    return 0;
}
