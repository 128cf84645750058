// Feeds arbitrary transport-stream bytes, in uneven chunks, to the ID3 reader, and arbitrary
// tag bytes to the ID3 tag reader: malformed input must be skipped, never crash.
#include "zel/platform/av/MpegTsId3Reader.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zel::platform::av::MpegTsId3Reader reader;
    std::size_t offset = 0;
    std::size_t chunk = 1;
    while (offset < size) {
        std::size_t n = std::min(chunk, size - offset);
        reader.feed(data + offset, n);
        offset += n;
        chunk = chunk * 3 % 401 + 1;
    }
    zel::platform::av::readId3Tag(data, size);
    return 0;
}
