/*
 * Extracts timed ID3 tags from an MPEG transport stream that arrives in pieces of any size. feed
 * cuts it into packets, and packet sends each by its PID to section, which learns from the program
 * tables where the metadata is, or to pes, which joins metadata payloads until finishPes can parse
 * them. Tags gather in completed_ until feed returns them. The tables must come before the
 * metadata, which isn't recognised until then. Tag times are seconds after the smallest timestamp
 * seen so far in any stream.
 */
#include "zel/platform/av/MpegTsId3Reader.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace zel::platform::av {

namespace {

constexpr std::size_t kPacketSize = 188;
constexpr std::uint8_t kSyncByte = 0x47;
constexpr std::uint8_t kStreamTypeMetadata = 0x15;
constexpr std::uint8_t kMetadataDescriptor = 0x26;
constexpr std::uint8_t kRegistrationDescriptor = 0x05;
constexpr double kPtsClock = 90000.0;
// Tags larger than this are not timed metadata a stream would carry; such a PES is dropped.
constexpr std::size_t kMaxPesSize = 1 << 20;

// Each byte carries seven bits and its top bit is ignored: 00 00 02 01 gives 2 * 128 + 1 = 257.
std::uint32_t syncsafe(const std::uint8_t* p) {
    return (std::uint32_t(p[0] & 0x7F) << 21) | (std::uint32_t(p[1] & 0x7F) << 14) |
           (std::uint32_t(p[2] & 0x7F) << 7) | std::uint32_t(p[3] & 0x7F);
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// Two-byte example: 0xE9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

/// The text of a text frame's body in UTF-8; a 0 stays as the separator of values.
std::optional<std::string> decodeText(const std::uint8_t* p, std::size_t size) {
    if (size == 0)
        return std::nullopt;
    const std::uint8_t encoding = p[0];
    ++p, --size;
    std::string out;
    switch (encoding) {
    case 0: // ISO-8859-1
        // ISO-8859-1 byte values are the Unicode code points themselves.
        for (std::size_t i = 0; i < size; ++i)
            appendUtf8(out, p[i]);
        return out;
    case 3: // UTF-8
        return std::string(reinterpret_cast<const char*>(p), size);
    case 1:   // UTF-16 with byte-order mark
    case 2: { // UTF-16 big-endian
        // Encoding 1 starts out little-endian and lets the mark correct it: bytes FF FE read as
        // 0xFEFF and change nothing, while FE FF read as 0xFFFE and swap the order. The lambda
        // below sees the swap because it captures by reference.
        bool bigEndian = encoding == 2;
        std::size_t i = 0;
        auto unit = [&](std::size_t at) {
            return bigEndian ? std::uint16_t((p[at] << 8) | p[at + 1])
                             : std::uint16_t((p[at + 1] << 8) | p[at]);
        };
        // An odd last byte is left out.
        while (i + 1 < size) {
            std::uint16_t u = unit(i);
            i += 2;
            // Marks are dropped wherever they stand, since each value in a frame may begin with
            // its own.
            if (u == 0xFEFF || u == 0xFFFE) {
                if (u == 0xFFFE)
                    bigEndian = !bigEndian;
                continue;
            }
            std::uint32_t c = u;
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < size) {
                const std::uint16_t low = unit(i);
                if (low >= 0xDC00 && low < 0xE000) {
                    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    c = 0x10000 + ((std::uint32_t(u) - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            appendUtf8(out, c);
        }
        return out;
    }
    default:
        return std::nullopt;
    }
}

std::string trimNulls(std::string text) {
    // Only trailing nulls go; those between values stay.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

} // namespace

std::vector<MetadataItem> readId3Tag(const std::uint8_t* data, std::size_t size) {
    std::vector<MetadataItem> items;
    if (size < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3')
        return items;
    const int version = data[3];
    // Other versions give no items, as the sizes below are read only for 2.3 and 2.4.
    if (version < 3 || version > 4)
        return items;
    const std::uint8_t flags = data[5];
    // The declared size leaves out the 10-byte header. It is clipped to the data at hand, so a
    // cut-off tag still gives the frames that are whole.
    std::size_t end = 10 + std::size_t(syncsafe(data + 6));
    if (end > size)
        end = size;
    std::size_t at = 10;
    if (flags & 0x40) { // extended header
        if (at + 4 > end)
            return items;
        // Version 2.4 counts the size field itself, version 2.3 doesn't: a 2.3 size of 6 skips 10
        // bytes.
        const std::size_t extended =
            version == 4 ? syncsafe(data + at) : std::size_t(bigEndian32(data + at)) + 4;
        at += extended;
    }
    while (at + 10 <= end) {
        const std::uint8_t* frame = data + at;
        if (frame[0] == 0) // padding
            break;
        const std::string id(reinterpret_cast<const char*>(frame), 4);
        // The same bytes differ by version: 00 00 01 00 is 128 in 2.4 and 256 in 2.3.
        const std::size_t frameSize = version == 4 ? syncsafe(frame + 4) : bigEndian32(frame + 4);
        // The loop condition keeps the subtraction from going below zero. A frame reaching past
        // the end stops the reading, but the items before it are kept.
        if (frameSize > end - at - 10)
            break;
        const std::uint8_t* body = frame + 10;
        MetadataItem item;
        item.key = id;
        // Other frames, and text that can't be decoded, still give an item with just the key.
        if (id[0] == 'T') {
            if (auto text = decodeText(body, frameSize)) {
                if (id == "TXXX") {
                    // The text "a", null, "b" becomes key "TXXX:a" with value "b". Without a
                    // separator the whole text is the description and the value is empty.
                    const auto separator = text->find('\0');
                    const std::string description = text->substr(0, separator);
                    item.key = "TXXX:" + description;
                    item.stringValue = separator == std::string::npos
                                           ? ""
                                           : trimNulls(text->substr(separator + 1));
                } else {
                    item.stringValue = trimNulls(*text);
                }
            }
        }
        items.push_back(std::move(item));
        at += 10 + frameSize;
    }
    return items;
}

std::vector<MpegTsId3Reader::Tag> MpegTsId3Reader::feed(const std::uint8_t* data,
                                                        std::size_t size) {
    // An incomplete packet waits for the next call: after 200 fresh bytes in step, one packet is
    // read and 12 stay.
    pending_.insert(pending_.end(), data, data + size);
    std::size_t at = 0;
    while (pending_.size() - at >= kPacketSize) {
        if (pending_[at] != kSyncByte) {
            ++at; // resynchronise
            continue;
        }
        packet(pending_.data() + at);
        at += kPacketSize;
    }
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(at));
    // Hands over the finished tags and leaves the list empty for the next call.
    return std::exchange(completed_, {});
}

// The PIDs learned from the tables are kept, so metadata is still recognised before the tables
// come again; the time origin is learned anew.
void MpegTsId3Reader::reset() {
    pending_.clear();
    pesBuffer_.clear();
    firstPts_.reset();
}

void MpegTsId3Reader::packet(const std::uint8_t* p) {
    const bool start = p[1] & 0x40;
    // The PID is 13 bits wide: bytes 41 00 give 256, with the 0x40 being the start flag.
    const std::uint16_t pid = std::uint16_t(((p[1] & 0x1F) << 8) | p[2]);
    const std::uint8_t adaptation = (p[3] >> 4) & 0x3;
    std::size_t offset = 4;
    if (adaptation == 2 || adaptation == 0)
        return; // no payload
    // The adaptation field's length byte doesn't count itself. A length of 183 puts the offset at
    // 188, which leaves no payload.
    if (adaptation == 3)
        offset += 1 + std::size_t(p[4]);
    if (offset >= kPacketSize)
        return;
    const std::uint8_t* payload = p + offset;
    const std::size_t size = kPacketSize - offset;
    if (pid == 0 || (pmtPid_ && pid == *pmtPid_))
        section(pid, payload, size, start);
    else
        pes(payload, size, start, pid);
}

void MpegTsId3Reader::section(std::uint16_t pid, const std::uint8_t* payload, std::size_t size,
                              bool start) {
    // Program tables of a segment fit one packet; a table spanning packets is not read.
    if (!start || size < 1)
        return;
    // This byte tells how many bytes to skip before the section begins.
    const std::size_t pointer = payload[0];
    if (1 + pointer + 8 > size)
        return;
    const std::uint8_t* s = payload + 1 + pointer;
    const std::size_t sectionLength = std::size_t(((s[1] & 0x0F) << 8) | s[2]);
    // The section length counts from after its first three bytes; the end is clipped to what this
    // packet holds.
    const std::size_t end = std::min(size - 1 - pointer, 3 + sectionLength);
    if (end < 12)
        return;
    const std::size_t dataEnd = end - 4; // without the CRC
    if (pid == 0 && s[0] == 0x00) {
        for (std::size_t i = 8; i + 4 <= dataEnd; i += 4) {
            const std::uint16_t program = std::uint16_t((s[i] << 8) | s[i + 1]);
            // Program 0 points to network information rather than a program table. The first real
            // program is the one followed.
            if (program != 0) {
                pmtPid_ = std::uint16_t(((s[i + 2] & 0x1F) << 8) | s[i + 3]);
                return;
            }
        }
        return;
    }
    if (s[0] != 0x02)
        return;
    const std::size_t programInfo = std::size_t(((s[10] & 0x0F) << 8) | s[11]);
    // Stream entries follow the 12 fixed bytes and the program's own descriptors.
    std::size_t i = 12 + programInfo;
    while (i + 5 <= dataEnd) {
        const std::uint8_t streamType = s[i];
        const std::uint16_t elementaryPid = std::uint16_t(((s[i + 1] & 0x1F) << 8) | s[i + 2]);
        const std::size_t infoLength = std::size_t(((s[i + 3] & 0x0F) << 8) | s[i + 4]);
        const std::size_t descriptorsEnd = std::min(dataEnd, i + 5 + infoLength);
        bool id3 = false;
        for (std::size_t d = i + 5; d + 2 <= descriptorsEnd;) {
            const std::uint8_t tag = s[d];
            const std::size_t length = s[d + 1];
            const std::uint8_t* body = s + d + 2;
            if (d + 2 + length > descriptorsEnd)
                break;
            const auto names = [&](std::size_t at) {
                return at + 4 <= length && body[at] == 'I' && body[at + 1] == 'D' &&
                       body[at + 2] == '3' && body[at + 3] == ' ';
            };
            // metadata_application_format 0xFFFF carries an identifier before the format.
            if (tag == kMetadataDescriptor && length >= 2) {
                // With FF FF in front, a four-byte identifier comes first, so the format byte is
                // at 6 and the name at 7; otherwise they are at 2 and 3.
                const std::size_t format = (body[0] == 0xFF && body[1] == 0xFF) ? 6 : 2;
                if (format < length && body[format] == 0xFF && names(format + 1))
                    id3 = true;
            }
            if (tag == kRegistrationDescriptor && names(0))
                id3 = true;
            d += 2 + length;
        }
        // Both the stream type and a descriptor naming ID3 are required. If several streams
        // qualify, the last one is used.
        if (streamType == kStreamTypeMetadata && id3)
            id3Pid_ = elementaryPid;
        i += 5 + infoLength;
    }
}

void MpegTsId3Reader::pes(const std::uint8_t* payload, std::size_t size, bool start,
                          std::uint16_t pid) {
    const bool metadata = id3Pid_ && pid == *id3Pid_;
    // Runs for any stream, audio and video included, so tag times count from the earliest
    // timestamp and not from the first tag. The five timestamp bytes end at byte 14, hence the
    // size check.
    if (start && size >= 14 && payload[0] == 0 && payload[1] == 0 && payload[2] == 1 &&
        (payload[7] & 0x80)) {
        const std::uint8_t* t = payload + 9;
        // The 33-bit timestamp is spread over five bytes with marker bits between, which the masks
        // and shifts remove: 21 00 05 BF 21 gives 65536 + 24448 + 16 = 90000, one second.
        const std::uint64_t pts = (std::uint64_t(t[0] & 0x0E) << 29) | (std::uint64_t(t[1]) << 22) |
                                  (std::uint64_t(t[2] & 0xFE) << 14) | (std::uint64_t(t[3]) << 7) |
                                  (std::uint64_t(t[4]) >> 1);
        noteTimestamp(pts);
    }
    if (!metadata)
        return;
    if (start) {
        // A PES with length 0 has no stated end, so it is finished when the next one starts.
        finishPes();
        pesBuffer_.assign(payload, payload + size);
    } else if (!pesBuffer_.empty()) {
        pesBuffer_.insert(pesBuffer_.end(), payload, payload + size);
        if (pesBuffer_.size() > kMaxPesSize)
            pesBuffer_.clear();
    }
    // A PES with its length given is complete as soon as that many bytes are there.
    if (pesBuffer_.size() >= 6) {
        const std::size_t length = std::size_t((pesBuffer_[4] << 8) | pesBuffer_[5]);
        if (length != 0 && pesBuffer_.size() >= 6 + length) {
            // Bytes beyond the stated length are cut off. finishPes empties the buffer, so the
            // next start can't deliver the same tag again.
            pesBuffer_.resize(6 + length);
            finishPes();
        }
    }
}

void MpegTsId3Reader::finishPes() {
    // Taken out first, so the buffer is empty on every way out.
    const auto buffer = std::exchange(pesBuffer_, {});
    if (buffer.size() < 9 || buffer[0] != 0 || buffer[1] != 0 || buffer[2] != 1)
        return;
    // The header is 9 fixed bytes plus the count in byte 8, which must cover at least the five
    // timestamp bytes.
    const std::size_t headerEnd = 9 + std::size_t(buffer[8]);
    if (headerEnd > buffer.size() || !(buffer[7] & 0x80) || buffer[8] < 5)
        return;
    const std::uint8_t* t = buffer.data() + 9;
    const std::uint64_t pts = (std::uint64_t(t[0] & 0x0E) << 29) | (std::uint64_t(t[1]) << 22) |
                              (std::uint64_t(t[2] & 0xFE) << 14) | (std::uint64_t(t[3]) << 7) |
                              (std::uint64_t(t[4]) >> 1);
    // Also makes sure that firstPts_ has a value before it is read below.
    noteTimestamp(pts);
    const std::uint8_t* payload = buffer.data() + headerEnd;
    const std::size_t size = buffer.size() - headerEnd;
    std::vector<MetadataItem> items;
    if (size >= 3 && payload[0] == 'I' && payload[1] == 'D' && payload[2] == '3') {
        items = readId3Tag(payload, size);
    } else {
        // Metadata access-unit cells: service id, sequence number, flags, a 16-bit length,
        // then the tag (the wrapping ffmpeg writes).
        for (std::size_t at = 0; at + 5 <= size;) {
            const std::size_t length = std::size_t((payload[at + 3] << 8) | payload[at + 4]);
            if (at + 5 + length > size)
                break;
            auto cell = readId3Tag(payload + at + 5, length);
            items.insert(items.end(), cell.begin(), cell.end());
            at += 5 + length;
        }
    }
    if (items.empty())
        return;
    // With a first timestamp of 900000, a tag at 990000 gets 1.0 second.
    const double offset = pts >= *firstPts_ ? double(pts - *firstPts_) / kPtsClock : 0.0;
    completed_.push_back(Tag{offset, std::move(items)});
}

void MpegTsId3Reader::noteTimestamp(std::uint64_t pts) {
    // The origin can still move down when a smaller timestamp arrives, but tags already completed
    // keep their times.
    if (!firstPts_ || pts < *firstPts_)
        firstPts_ = pts;
}

} // namespace zel::platform::av
