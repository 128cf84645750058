#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::platform::cast::sender {

/// The largest frame body either side accepts. Cast messages are small JSON texts; a bigger
/// length is a broken or hostile peer.
inline constexpr std::size_t maxCastFrameSize = 64 * 1024;
/// Endpoint ids and namespaces are short names; longer ones are refused.
inline constexpr std::size_t maxCastNameLength = 256;

/// One message of the cast channel, as it travels in a frame.
struct CastWireMessage {
    std::string sourceID;
    std::string destinationID;
    std::string protocolNamespace;
    /// A binary payload instead of UTF-8 text.
    bool binary = false;
    std::string payload;
    friend bool operator==(const CastWireMessage&, const CastWireMessage&) = default;
};

/// The frame of `message`: four bytes of big-endian length, then the encoded message. None
/// when the message breaks the limits above (or its text is not UTF-8).
std::optional<std::vector<std::uint8_t>> encodeCastFrame(const CastWireMessage& message);

/// Reads frames from a byte stream that arrives in pieces of any size. A malformed frame
/// (a length of 0 or beyond `maxCastFrameSize`, a body that is no valid message, a name too
/// long, text that is not UTF-8) stops the reader for good: the connection must close.
class CastFrameReader {
public:
    /// Adds bytes and appends every message they complete to `out`. False once the stream
    /// is malformed; messages read before the fault are still appended.
    bool feed(const std::uint8_t* data, std::size_t size, std::vector<CastWireMessage>& out);
    bool failed() const { return !error_.empty(); }
    /// What was wrong, for the log.
    const std::string& error() const { return error_; }

private:
    bool fail(std::string reason);

    std::vector<std::uint8_t> buffer_;
    std::string error_;
};

/// Decodes one frame body (without its length). None when it is malformed.
std::optional<CastWireMessage> decodeCastMessage(const std::uint8_t* data, std::size_t size,
                                                 std::string* why = nullptr);

} // namespace zel::platform::cast::sender
