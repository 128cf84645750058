// Feeds arbitrary bytes, in two pieces, to the cast channel's frame reader and every message it
// yields to the readers of receiver messages: nothing crashes, a message read is within the
// limits, and encoding it again gives a frame the reader takes back unchanged.
#include "CastProtocol.hpp"
#include "zel/platform/cast/sender/CastFrame.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace zel::platform::cast::sender;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
    CastFrameReader reader;
    std::vector<CastWireMessage> messages;
    if (reader.feed(data, split, messages))
        reader.feed(data + split, size - split, messages);
    for (const auto& message : messages) {
        if (message.payload.size() > maxCastFrameSize ||
            message.protocolNamespace.size() > maxCastNameLength)
            std::abort();
        const auto frame = encodeCastFrame(message);
        if (!frame)
            std::abort();
        CastFrameReader again;
        std::vector<CastWireMessage> back;
        if (!again.feed(frame->data(), frame->size(), back) || back.size() != 1 ||
            !(back.front() == message))
            std::abort();
        const auto envelope = protocol::readEnvelope(message.payload);
        if (envelope.requestID < 0)
            std::abort();
        protocol::readReceiverStatus(message.payload);
        protocol::readMediaStatus(message.payload, std::nullopt);
        protocol::readReason(message.payload);
    }
    return 0;
}
