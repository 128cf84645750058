/*
 * Generates an HLS stream carrying timed ID3 tags. The tags are first packed by hand into a small
 * transport stream: each becomes an ID3 tag, then a metadata cell, then a timestamped PES packet,
 * then 188-byte packets, preceded by the tables that describe the stream. ffmpeg then multiplexes
 * that file with a test picture and tone, copying the metadata unchanged. The list from tags()
 * feeds the stream and is also what callers can compare against.
 */
#include "zel/testing/media/HlsId3TestMedia.hpp"
#include "zel/testing/media/MediaCache.hpp"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

namespace zel::test {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Part of the cache folder's name, so it has to change with the bytes built here or the tags as
// well as with the ffmpeg command.
constexpr const char* kVersion = "v2";
constexpr std::uint16_t kPmtPid = 0x1000;
constexpr std::uint16_t kId3Pid = 0x102;

// The CRC used by MPEG sections: highest bit first, starting from all ones, with no final
// inversion. Run over a section including its stored CRC, it gives zero.
std::uint32_t crc32Mpeg(const Bytes& data) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const auto byte : data) {
        crc ^= std::uint32_t(byte) << 24;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    return crc;
}

void put16(Bytes& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

void putText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Seven bits per byte with the top bit clear, as ID3 sizes require: 200 becomes 00 00 01 48 (hex).
// It holds sizes below 2^28.
Bytes syncsafe(std::size_t n) {
    return {std::uint8_t((n >> 21) & 0x7F), std::uint8_t((n >> 14) & 0x7F),
            std::uint8_t((n >> 7) & 0x7F), std::uint8_t(n & 0x7F)};
}

Bytes section(std::uint8_t tableId, std::uint16_t extension, const Bytes& body) {
    // Counts what follows the length field: five more header bytes, the body and the four CRC
    // bytes. A four-byte body gives 13.
    const std::size_t length = 5 + body.size() + 4;
    Bytes s{tableId, std::uint8_t(0xB0 | (length >> 8)), std::uint8_t(length)};
    put16(s, extension);
    s.insert(s.end(), {0xC1, 0x00, 0x00});
    s.insert(s.end(), body.begin(), body.end());
    // The CRC covers everything from the table id to the end of the body, so it is computed before
    // its own bytes are appended.
    const auto crc = crc32Mpeg(s);
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(std::uint8_t(crc >> shift));
    return s;
}

class PacketWriter {
public:
    // Splits a payload into packets of 4 header bytes and 184 others. The flag 0x40 marks the
    // packet where a payload begins, and even an empty payload yields one packet.
    void write(std::uint16_t pid, Bytes payload, Bytes& out) {
        bool first = true;
        std::size_t at = 0;
        while (first || at < payload.size()) {
            // The 4-bit counter runs separately for each PID and across calls, since a receiver
            // takes a gap for lost packets. One writer therefore has to serve the whole stream.
            const std::uint8_t counter = counters_[pid]++ & 0x0F;
            out.push_back(0x47);
            out.push_back(std::uint8_t((first ? 0x40 : 0) | (pid >> 8)));
            out.push_back(std::uint8_t(pid));
            const std::size_t chunk = std::min<std::size_t>(184, payload.size() - at);
            if (chunk < 184) {
                // A short last chunk is padded by an adaptation field ahead of the data. A
                // 200-byte payload leaves 16 bytes, so 168 are filled: a length byte of 167, a
                // flags byte and 166 of 0xFF. When one byte is missing, a length of 0 fills it
                // alone.
                const std::size_t stuffing = 184 - chunk;
                out.push_back(0x30 | counter);
                out.push_back(std::uint8_t(stuffing - 1));
                if (stuffing > 1) {
                    out.push_back(0x00);
                    out.insert(out.end(), stuffing - 2, 0xFF);
                }
            } else {
                out.push_back(0x10 | counter);
            }
            out.insert(out.end(), payload.begin() + std::ptrdiff_t(at),
                       payload.begin() + std::ptrdiff_t(at + chunk));
            at += chunk;
            first = false;
        }
    }

private:
    std::map<std::uint16_t, std::uint8_t> counters_;
};

Bytes id3Tag(const std::string& frameId, const std::string& description, const std::string& text) {
    Bytes data{0x03}; // UTF-8
    // A TXXX frame holds a description, a zero byte and then the value. For other frames the
    // description is ignored.
    if (frameId == "TXXX") {
        putText(data, description);
        data.push_back(0);
    }
    putText(data, text);
    Bytes frame;
    putText(frame, frameId);
    const auto size = syncsafe(data.size());
    frame.insert(frame.end(), size.begin(), size.end());
    frame.insert(frame.end(), {0x00, 0x00});
    frame.insert(frame.end(), data.begin(), data.end());
    Bytes tag{'I', 'D', '3', 0x04, 0x00, 0x00};
    // Each size leaves out its own ten-byte header, so the tag's size includes the frame's header
    // but not the tag's.
    const auto tagSize = syncsafe(frame.size());
    tag.insert(tag.end(), tagSize.begin(), tagSize.end());
    tag.insert(tag.end(), frame.begin(), frame.end());
    return tag;
}

Bytes pes(std::uint64_t pts, const Bytes& payload) {
    // The 33-bit timestamp is split into 3, 15 and 15 bits, each group followed by a marker bit of
    // 1. For 900000, ten seconds at 90 kHz, the five bytes are 21 00 37 77 41 (hex).
    const Bytes header{0x84,
                       0x80,
                       0x05,
                       std::uint8_t(0x21 | ((pts >> 29) & 0x0E)),
                       std::uint8_t(pts >> 22),
                       std::uint8_t(((pts >> 14) & 0xFE) | 1),
                       std::uint8_t(pts >> 7),
                       std::uint8_t(((pts << 1) & 0xFE) | 1)};
    Bytes out{0x00, 0x00, 0x01, 0xBD}; // private stream 1
    // The length counts the bytes after this field and has 16 bits, so header and payload together
    // must stay below 65536.
    put16(out, std::uint16_t(header.size() + payload.size()));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

/// A transport stream with one program holding only the ID3 metadata stream.
Bytes metadataStream() {
    Bytes pat{0x00}; // pointer field
    {
        Bytes body;
        // Program 1 is mapped to the PID on which the program map table is sent; the three bits
        // set by 0xE000 are reserved.
        put16(body, 1);
        put16(body, 0xE000 | kPmtPid);
        const auto s = section(0x00, 1, body);
        pat.insert(pat.end(), s.begin(), s.end());
    }
    Bytes pmt{0x00};
    {
        // metadata_descriptor: application format 0xFFFF with "ID3 ", format 0xFF with "ID3 ".
        Bytes descriptor{0x26, 13,  0xFF, 0xFF, 'I', 'D',  '3', ' ',
                         0xFF, 'I', 'D',  '3',  ' ', 0x00, 0x0F};
        Bytes body;
        put16(body, 0xE000 | 0x1FFF); // no PCR
        put16(body, 0xF000);
        body.push_back(0x15);
        put16(body, 0xE000 | kId3Pid);
        put16(body, std::uint16_t(0xF000 | descriptor.size()));
        body.insert(body.end(), descriptor.begin(), descriptor.end());
        const auto s = section(0x02, 1, body);
        pmt.insert(pmt.end(), s.begin(), s.end());
    }
    // The tag at 0.0 anchors the timeline: it has the earliest timestamp, so the tag listed at 2.0
    // stays two seconds after the start.
    std::vector<std::pair<double, Bytes>> tags{{0.0, id3Tag("TIT2", "", "Test stream")}};
    for (const auto& [time, text] : HlsId3TestMedia::tags())
        tags.emplace_back(time, id3Tag("TXXX", "ad", text));
    PacketWriter writer;
    Bytes out;
    for (const auto& [time, tag] : tags) {
        // Both tables are repeated before every tag, so a reader can start at any of these points.
        writer.write(0, pat, out);
        writer.write(kPmtPid, pmt, out);
        // ffmpeg moves the input's first timestamp to the start of the output.
        // ffmpeg reads the tag from a metadata access-unit cell.
        Bytes cell{0x00, 0x00, 0xDF};
        put16(cell, std::uint16_t(tag.size()));
        cell.insert(cell.end(), tag.begin(), tag.end());
        // Times are offset by ten seconds and counted at 90 kHz: the tag at 2.0 gets 1080000.
        writer.write(kId3Pid, pes(std::uint64_t((10.0 + time) * 90000), cell), out);
    }
    return out;
}

void generate(const fs::path& dir) {
    fs::create_directories(dir / "id3");
    const auto metadata = metadataStream();
    // The temporary stream closes at the end of the statement, so ffmpeg finds the complete file.
    std::ofstream(dir / "tags.ts", std::ios::binary)
        .write(reinterpret_cast<const char*>(metadata.data()), std::streamsize(metadata.size()));
    const std::string d = dir.string();
    runMediaCommand(
        "ffmpeg -nostdin -y -f lavfi -i testsrc2=size=320x180:rate=25 -f lavfi -i "
        "sine=frequency=440:sample_rate=48000 -f mpegts -i " +
        d +
        "/tags.ts -map 0:v -map 1:a -map 2:d -t 12 -c:v libx264 -preset ultrafast -g 50 "
        "-keyint_min 50 -sc_threshold 0 -b:v 300k -c:a aac -b:a 64k -ac 2 -c:d copy -f hls "
        "-hls_time 2 -hls_playlist_type vod -hls_segment_filename " +
        d + "/id3/seg%03d.ts " + d + "/id3/index.m3u8");
}

} // namespace

const std::vector<std::pair<double, std::string>>& HlsId3TestMedia::tags() {
    // The first text contains a space, '&', '=' and '/', which need escaping in a URL query; the
    // second has no ad_key at all.
    static const std::vector<std::pair<double, std::string>> tags{
        {2.0, R"({"ad_key":"break one&x=1/2","campaign":7})"},
        {3.0, R"({"campaign":8})"},
    };
    return tags;
}

const fs::path& HlsId3TestMedia::folder() {
    static const fs::path folder = [] {
        return cachedFolder(std::string("zel-id3-media-") + kVersion, generate);
    }();
    return folder;
}

} // namespace zel::test
