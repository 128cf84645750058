#include "zel/testing/media/HlsSolidColorTestMedia.hpp"
#include "zel/testing/media/MediaCache.hpp"

#include <cstdio>
#include <string>

namespace zel::test {

namespace {

namespace fs = std::filesystem;

// Bump when the commands change, so that a stale cache is not used.
constexpr const char* kVersion = "v1";

void generate(const fs::path& dir) {
    fs::create_directories(dir / "solid");
    const std::string d = dir.string();
    char colour[16];
    std::snprintf(colour, sizeof colour, "0x%02X%02X%02X", HlsSolidColorTestMedia::red,
                  HlsSolidColorTestMedia::green, HlsSolidColorTestMedia::blue);
    // Full-range conversion is left to the decoder; the BT.601 limited range ffmpeg uses by
    // default round-trips a flat colour within a few steps.
    runMediaCommand("ffmpeg -nostdin -y -f lavfi -i color=c=" + std::string(colour) +
                    ":size=320x180:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t " +
                    std::to_string(static_cast<int>(HlsSolidColorTestMedia::durationSeconds)) +
                    " -c:v libx264 -preset ultrafast -g 50 -keyint_min 50 -sc_threshold 0 "
                    "-b:v 100k -pix_fmt yuv420p -c:a aac -b:a 64k -ac 2 -f hls -hls_time 2 "
                    "-hls_playlist_type vod -hls_segment_filename " +
                    d + "/solid/seg%03d.ts " + d + "/solid/index.m3u8");
}

} // namespace

const fs::path& HlsSolidColorTestMedia::folder() {
    static const fs::path folder = [] {
        // Appended rather than concatenated: GCC 12 at -O2 warns wrongly about the latter.
        std::string name = "zel-solid-media-";
        name += kVersion;
        return cachedFolder(name, generate);
    }();
    return folder;
}

} // namespace zel::test
