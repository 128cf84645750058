#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zel::test {

/// A protected HLS stream (12 s, 320x180, sine audio, 2 s segments), encrypted with AES-128
/// under `key()`, whose playlist names its key `skd://<contentId()>`: `aes/index.m3u8`, and the
/// same with "en" and "de" audio renditions under one key: `aes-alt/master.m3u8`. Made with ffmpeg
/// (`-hls_key_info_file`) on first use and cached in the temporary folder; the key file is gone
/// once the stream is made, so that the folder can be served as it is.
class HlsAesTestMedia {
public:
    static const std::filesystem::path& folder();
    static const std::vector<std::uint8_t>& key();
    static const std::string& contentId();
};

} // namespace zel::test
