/*
 * Encodes 20 seconds of synthetic picture and tone with ffmpeg into two HLS trees, plain segments
 * under vod and a master playlist with two audio languages under alt, and writes live playlists
 * over the vod segments. The folder comes from cachedFolder, so encoding happens only when no
 * finished cache is found. A live playlist refers to its segments as /vod/..., so it has to be
 * served from the same root as the folder.
 */
#include "zel/testing/media/HlsTestMedia.hpp"
#include "zel/testing/media/MediaCache.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zel::test {

namespace {

namespace fs = std::filesystem;

// Bump when the commands change, so that a stale cache is not used.
constexpr const char* kVersion = "v1";

const char* kSources =
    "-f lavfi -i testsrc2=size=320x180:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000";
// At 25 frames a second, a key frame each 50 frames with scene cuts off falls every 2 seconds,
// where -hls_time 2 needs one to cut. The 20 seconds thus give seg000 to seg009, the ten segments
// livePlaylist counts on.
const char* kEncoding =
    "-c:v libx264 -preset ultrafast -g 50 -keyint_min 50 -sc_threshold 0 -b:v 300k "
    "-c:a aac -b:a 64k -ac 2";

void generate(const fs::path& dir) {
    fs::create_directories(dir / "vod");
    fs::create_directories(dir / "alt");
    const std::string d = dir.string();
    runMediaCommand("ffmpeg -nostdin -y " + std::string(kSources) + " -t 20 " + kEncoding +
                    " -f hls -hls_time 2 -hls_playlist_type vod -hls_segment_filename " + d +
                    "/vod/seg%03d.ts " + d + "/vod/index.m3u8");
    runMediaCommand(
        "ffmpeg -nostdin -y " + std::string(kSources) +
        " -f lavfi -i sine=frequency=880:sample_rate=48000 -t 20 " + "-map 0:v -map 1:a -map 2:a " +
        kEncoding +
        " -f hls -hls_time 2 -hls_playlist_type vod -master_pl_name master.m3u8 -var_stream_map "
        "\"v:0,agroup:aud,name:video a:0,agroup:aud,language:en,name:audio_en,default:yes "
        "a:1,agroup:aud,language:de,name:audio_de\" -hls_segment_filename '" +
        d + "/alt/%v/seg%03d.ts' " + d + "/alt/%v/index.m3u8");
}

} // namespace

const fs::path& HlsTestMedia::folder() {
    // Made once per process, at the first call; if a command throws, the next call tries again.
    static const fs::path folder = [] {
        return cachedFolder(std::string("zel-av-media-") + kVersion, generate);
    }();
    return folder;
}

// Lists a window of the vod segments and stops after the tenth: first 8 with a window of 3 gives
// seg008 and seg009. There is no end tag, so a player takes the stream as live and keeps
// reloading.
std::string HlsTestMedia::livePlaylist(int first, int windowSegments) {
    std::ostringstream text;
    text << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:" << first
         << "\n";
    for (int i = first; i < first + windowSegments && i < 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "seg%03d.ts", i);
        text << "#EXTINF:2.000000,\n/vod/" << name << "\n";
    }
    return text.str();
}

} // namespace zel::test
