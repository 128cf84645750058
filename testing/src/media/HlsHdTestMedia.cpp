/*
 * Generates a 1280x720 HLS stream with a master playlist, separate video and two audio languages,
 * and hands out its cached folder. The running time comes from the class's own constant, so
 * callers and media agree on it.
 */
#include "zel/testing/media/HlsHdTestMedia.hpp"
#include "zel/testing/media/MediaCache.hpp"

#include <string>

namespace zel::test {

namespace {

namespace fs = std::filesystem;

// Bump when the commands change, so that a stale cache is not used.
constexpr const char* kVersion = "v1";

void generate(const fs::path& dir) {
    fs::create_directories(dir / "hd");
    const std::string d = dir.string();
    // Sixty frames at 30 per second give a keyframe every two seconds, the segment length. The
    // peak rate equals the average, with a buffer worth two seconds. A fractional duration is cut
    // to whole seconds by the cast.
    runMediaCommand(
        "ffmpeg -nostdin -y -f lavfi -i testsrc2=size=1280x720:rate=30 "
        "-f lavfi -i sine=frequency=440:sample_rate=48000 "
        "-f lavfi -i sine=frequency=880:sample_rate=48000 -t " +
        std::to_string(static_cast<int>(HlsHdTestMedia::durationSeconds)) +
        " -map 0:v -map 1:a -map 2:a -c:v libx264 -preset veryfast -g 60 -keyint_min 60 "
        "-sc_threshold 0 -b:v 3000k -maxrate 3000k -bufsize 6000k -pix_fmt yuv420p "
        "-c:a aac -b:a 128k -ac 2 -f hls -hls_time 2 -hls_playlist_type vod "
        "-master_pl_name master.m3u8 -var_stream_map "
        "\"v:0,agroup:aud,name:video a:0,agroup:aud,language:en,name:audio_en,default:yes "
        "a:1,agroup:aud,language:de,name:audio_de\" -hls_segment_filename '" +
        d + "/hd/%v/seg%03d.ts' " + d + "/hd/%v/index.m3u8");
}

} // namespace

const fs::path& HlsHdTestMedia::folder() {
    // The static is initialised once per process; if generation throws, the next call tries again.
    static const fs::path folder = [] {
        return cachedFolder(std::string("zel-hd-media-") + kVersion, generate);
    }();
    return folder;
}

} // namespace zel::test
