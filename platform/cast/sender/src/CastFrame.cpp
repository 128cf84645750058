/*
 * Turns cast messages into protobuf frames for a byte stream and back again. Encoding checks the
 * ids and the text, serializes the message and puts its length in front as four big-endian bytes.
 * On the way in, the reader collects bytes in whatever pieces they arrive, cuts out whole frames
 * and hands each body, without the prefix, to the decoder. The first bad frame drops the buffered
 * bytes, since a stream with a wrong length has no mark to find the next frame by.
 */
#include "zel/platform/cast/sender/CastFrame.hpp"

#include "cast_message.pb.h"

#include <glib.h>

namespace zel::platform::cast::sender {

namespace {

// The limit counts bytes, not characters. Given an explicit length, the GLib check also refuses a
// NUL byte inside the name.
bool validName(const std::string& name) {
    return !name.empty() && name.size() <= maxCastNameLength &&
           g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr);
}

bool validText(const std::string& text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

} // namespace

std::optional<std::vector<std::uint8_t>> encodeCastFrame(const CastWireMessage& message) {
    if (!validName(message.sourceID) || !validName(message.destinationID) ||
        !validName(message.protocolNamespace) || (!message.binary && !validText(message.payload)))
        return std::nullopt;
    castwire::CastMessage wire;
    wire.set_protocol_version(castwire::CastMessage::CASTV2_1_0);
    wire.set_source_id(message.sourceID);
    wire.set_destination_id(message.destinationID);
    wire.set_namespace_(message.protocolNamespace);
    if (message.binary) {
        wire.set_payload_type(castwire::CastMessage::BINARY);
        wire.set_payload_binary(message.payload);
    } else {
        wire.set_payload_type(castwire::CastMessage::STRING);
        wire.set_payload_utf8(message.payload);
    }
    const auto size = wire.ByteSizeLong();
    if (size == 0 || size > maxCastFrameSize)
        return std::nullopt;
    std::vector<std::uint8_t> frame(4 + size);
    // The prefix counts the body only: a body of 300 bytes gets 00 00 01 2C in front and makes a
    // vector of 304.
    frame[0] = static_cast<std::uint8_t>(size >> 24);
    frame[1] = static_cast<std::uint8_t>(size >> 16);
    frame[2] = static_cast<std::uint8_t>(size >> 8);
    frame[3] = static_cast<std::uint8_t>(size);
    if (!wire.SerializeToArray(frame.data() + 4, static_cast<int>(size)))
        return std::nullopt;
    return frame;
}

// `why` may be null and is written only on refusal.
std::optional<CastWireMessage> decodeCastMessage(const std::uint8_t* data, std::size_t size,
                                                 std::string* why) {
    const auto reject = [&](const char* reason) -> std::optional<CastWireMessage> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (size == 0 || size > maxCastFrameSize)
        return reject("frame length out of range");
    castwire::CastMessage wire;
    // The partial parse and the check of the required fields apart: the full parse reports a
    // missing field on standard error, past our log.
    if (!wire.ParsePartialFromArray(data, static_cast<int>(size)) || !wire.IsInitialized())
        return reject("frame body is not a cast message");
    if (wire.protocol_version() != castwire::CastMessage::CASTV2_1_0)
        return reject("unknown protocol version");
    CastWireMessage message;
    message.sourceID = wire.source_id();
    message.destinationID = wire.destination_id();
    message.protocolNamespace = wire.namespace_();
    if (!validName(message.sourceID) || !validName(message.destinationID) ||
        !validName(message.protocolNamespace))
        return reject("bad endpoint id or namespace");
    // The declared type picks the field to read. Presence is tested, not length, so an empty
    // payload that was sent still passes.
    if (wire.payload_type() == castwire::CastMessage::BINARY) {
        if (!wire.has_payload_binary())
            return reject("binary message without payload");
        message.binary = true;
        message.payload = wire.payload_binary();
    } else {
        if (!wire.has_payload_utf8())
            return reject("text message without payload");
        message.payload = wire.payload_utf8();
        if (!validText(message.payload))
            return reject("text payload is not UTF-8");
    }
    return message;
}

bool CastFrameReader::fail(std::string reason) {
    error_ = std::move(reason);
    buffer_.clear();
    buffer_.shrink_to_fit();
    return false;
}

// Messages decoded before a bad frame stay in `out` even when this returns false.
bool CastFrameReader::feed(const std::uint8_t* data, std::size_t size,
                           std::vector<CastWireMessage>& out) {
    if (failed())
        return false;
    buffer_.insert(buffer_.end(), data, data + size);
    std::size_t offset = 0;
    while (buffer_.size() - offset >= 4) {
        const std::uint8_t* head = buffer_.data() + offset;
        const std::size_t length = (std::size_t{head[0]} << 24) | (std::size_t{head[1]} << 16) |
                                   (std::size_t{head[2]} << 8) | std::size_t{head[3]};
        // Checked before waiting for the body, so that an absurd length cannot make the buffer
        // grow while it waits.
        if (length == 0 || length > maxCastFrameSize)
            return fail("frame length " + std::to_string(length) + " out of range");
        // The loop condition leaves at least four bytes past `offset`, so the subtraction cannot
        // wrap. An incomplete frame stays, prefix included, for the next call.
        if (buffer_.size() - offset - 4 < length)
            break;
        std::string why;
        auto message = decodeCastMessage(head + 4, length, &why);
        if (!message)
            return fail(why);
        out.push_back(std::move(*message));
        offset += 4 + length;
    }
    // Erased once after the loop, as `head` points into the buffer and an erase moves what
    // follows.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

} // namespace zel::platform::cast::sender
