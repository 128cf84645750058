// Feeds arbitrary messages to the receiver emulator (zelplayer-receiver), one a line: the
// line's first byte picks the namespace and whether it goes to the platform or to the running
// application, the rest is the payload. Nothing may end the process: every message is handled
// or answered with an error.
#include "zel/testing/cast/CastReceiverEmulator.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using zel::test::CastReceiverEmulator;

namespace {

constexpr const char* namespaces[] = {
    "urn:x-cast:com.google.cast.tp.connection", "urn:x-cast:com.google.cast.receiver",
    "urn:x-cast:com.google.cast.media", "urn:x-cast:com.google.cast.tp.heartbeat",
    "urn:x-cast:zelpy.audioTrackSelection"};

CastReceiverEmulator& emulator() {
    // Scripted mode: nothing plays, so one emulator serves every input.
    static const auto instance = CastReceiverEmulator::start();
    if (!instance)
        std::abort();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& receiver = emulator();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const auto end = input.find('\n');
        const auto line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (line.empty())
            continue;
        const auto selector = static_cast<unsigned char>(line.front());
        const char* ns = namespaces[selector % std::size(namespaces)];
        const bool toApplication = (selector / std::size(namespaces)) % 2 == 1;
        const std::string destination = toApplication && receiver.runningApplication()
                                            ? receiver.applicationTransport()
                                            : "receiver-0";
        receiver.handleMessage("sender-fuzz", destination, ns, std::string(line.substr(1)));
    }
    receiver.received.clear();
    return 0;
}
