/*
 * Generates a three-second orange clip with a 660 Hz tone, once as an HLS playlist and once as an
 * MP4 file, and hands out the folder holding both. The generator is passed to the media cache
 * under a name that includes the version.
 */
#include "zel/testing/media/AdTestMedia.hpp"
#include "zel/testing/media/MediaCache.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace zel::test {

namespace {

namespace fs = std::filesystem;

// Bump when the commands change, so that a stale cache is not used.
constexpr const char* kVersion = "v1";

void generate(const fs::path& dir) {
    fs::create_directories(dir / "ad");
    const std::string d = dir.string();
    const std::string sources = "-f lavfi -i color=c=orange:size=320x180:rate=25 -f lavfi -i "
                                "sine=frequency=660:sample_rate=48000 -t 3";
    // A keyframe every 25 frames at 25 frames per second is one per second, matching the
    // one-second segments.
    const std::string encoding = "-c:v libx264 -preset ultrafast -g 25 -keyint_min 25 "
                                 "-sc_threshold 0 -b:v 200k -c:a aac -b:a 64k -ac 2";
    runMediaCommand("ffmpeg -nostdin -y " + sources + " " + encoding +
                    " -f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename " + d +
                    "/ad/seg%03d.ts " + d + "/ad/index.m3u8");
    // faststart puts the MP4 index ahead of the media data, so a player can begin before it has
    // the whole file.
    runMediaCommand("ffmpeg -nostdin -y " + sources + " " + encoding + " -movflags +faststart " +
                    d + "/ad/ad.mp4");
}

} // namespace

const fs::path& AdTestMedia::folder() {
    static const fs::path folder = [] {
        return cachedFolder(std::string("zel-ad-media-") + kVersion, generate);
    }();
    return folder;
}

} // namespace zel::test
