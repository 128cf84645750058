// Feeds arbitrary playlists to the GStreamer backend's playlist rewriter: it never crashes,
// keeps every line break, and hands the proxy only keys of schemes other than http(s).
#include "HlsPlaylistRewriter.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zel::platform;
    static const auto base = *Url::parse("https://cdn.example/show/index.m3u8");
    const av::HlsPlaylistRewriter rewriter(
        [](const std::string& url) {
            if (url.rfind("http", 0) != 0)
                std::abort();
            return std::string("P");
        },
        [](const std::string& url) {
            if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0)
                std::abort();
            return std::string("K");
        });
    const std::string playlist(reinterpret_cast<const char*>(data), size);
    const auto out = rewriter.rewrite(playlist, base);
    if (std::count(out.begin(), out.end(), '\n') !=
        std::count(playlist.begin(), playlist.end(), '\n'))
        std::abort();
    return 0;
}
