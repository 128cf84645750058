#include "zel/testing/media/HlsAesTestMedia.hpp"
#include "zel/testing/media/MediaCache.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace zel::test {

namespace {

namespace fs = std::filesystem;

// Bump when the commands change, so that a stale cache is not used.
constexpr const char* kVersion = "v2";

void generate(const fs::path& dir) {
    fs::create_directories(dir / "aes");
    fs::create_directories(dir / "aes-alt");
    const fs::path keyFile = dir / "key.bin";
    {
        // The inner scope closes the stream, so the key is fully on disk before ffmpeg opens it.
        std::ofstream out(keyFile, std::ios::binary);
        const auto& key = HlsAesTestMedia::key();
        out.write(reinterpret_cast<const char*>(key.data()),
                  static_cast<std::streamsize>(key.size()));
    }
    const fs::path keyInfo = dir / "key.info";
    std::ofstream(keyInfo) << "skd://" << HlsAesTestMedia::contentId() << "\n"
                           << keyFile.string() << "\n";
    const std::string d = dir.string();
    // Fifty frames at 25 per second put a keyframe every two seconds, matching hls_time, so twelve
    // seconds split into six segments.
    runMediaCommand(
        "ffmpeg -nostdin -y -f lavfi -i testsrc2=size=320x180:rate=25 -f lavfi -i "
        "sine=frequency=440:sample_rate=48000 -t 12 -c:v libx264 -preset ultrafast -g 50 "
        "-keyint_min 50 -sc_threshold 0 -b:v 300k -c:a aac -b:a 64k -ac 2 -f hls -hls_time 2 "
        "-hls_playlist_type vod -hls_key_info_file " +
        keyInfo.string() + " -hls_segment_filename " + d + "/aes/seg%03d.ts " + d +
        "/aes/index.m3u8");
    // %v becomes each stream's name: video, audio_en or audio_de. The order of the -map options
    // ties English to the 440 Hz tone and German to the 880 Hz one, so the two can be told apart
    // by pitch.
    runMediaCommand(
        "ffmpeg -nostdin -y -f lavfi -i testsrc2=size=320x180:rate=25 -f lavfi -i "
        "sine=frequency=440:sample_rate=48000 -f lavfi -i sine=frequency=880:sample_rate=48000 "
        "-t 12 -map 0:v -map 1:a -map 2:a -c:v libx264 -preset ultrafast -g 50 -keyint_min 50 "
        "-sc_threshold 0 -b:v 300k -c:a aac -b:a 64k -ac 2 -f hls -hls_time 2 "
        "-hls_playlist_type vod -hls_key_info_file " +
        keyInfo.string() +
        " -master_pl_name master.m3u8 -var_stream_map "
        "\"v:0,agroup:aud,name:video a:0,agroup:aud,language:en,name:audio_en,default:yes "
        "a:1,agroup:aud,language:de,name:audio_de\" -hls_segment_filename '" +
        d + "/aes-alt/%v/seg%03d.ts' " + d + "/aes-alt/%v/index.m3u8");
    // Reached only when both commands returned normally; both of them need these two files.
    fs::remove(keyFile);
    fs::remove(keyInfo);
}

} // namespace

const fs::path& HlsAesTestMedia::folder() {
    static const fs::path folder = [] {
        // Appended in place: GCC 12 at -O2 takes the move out of `string + "..."` for a copy
        // past the string's end (-Warray-bounds).
        std::string name = "zel-aes-media-";
        name += kVersion;
        return cachedFolder(name, generate);
    }();
    return folder;
}

const std::vector<std::uint8_t>& HlsAesTestMedia::key() {
    // Sixteen bytes, the length of an AES-128 key. Media already in the cache stays encrypted with
    // the key it was made with, so a change here needs a new kVersion.
    static const std::vector<std::uint8_t> key = {0x3c, 0x91, 0x0e, 0x5a, 0xd2, 0x47, 0x18, 0xbb,
                                                  0x66, 0xf0, 0x29, 0x83, 0x5d, 0xc4, 0x7e, 0x01};
    return key;
}

const std::string& HlsAesTestMedia::contentId() {
    static const std::string id = "zel-test-content";
    return id;
}

} // namespace zel::test
