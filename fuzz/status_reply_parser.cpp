// Feeds arbitrary bytes to the reader of the live-status poll reply: it yields a new status
// or none, never throws or crashes, and changes nothing but "isLive" and "isDelivered".
#include "zel/layers/ZelDefaultPreviewLayer.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    zel::ZelPlayerConfig::Status current;
    current.isLivestream = true;
    current.isLive = false;
    current.updatePath = "https://status.example/event/1";
    const auto status = zel::ZelDefaultPreviewLayer::readStatusReply(current, bytes);
    if (status &&
        (status->isLivestream != current.isLivestream || status->updatePath != current.updatePath ||
         status->scheduledDate != current.scheduledDate))
        std::abort();
    return 0;
}
