#pragma once

#include <cstdint>
#include <vector>

namespace zel {

/// Turns a reply body into a value, or throws (often ZelParseError).
template <class Result> class ZelParser {
public:
    using ParseResult = Result;
    virtual ~ZelParser() = default;
    virtual Result parse(const std::vector<std::uint8_t>& data) = 0;
};

/// The reply bytes unchanged.
class ZelParserRaw : public ZelParser<std::vector<std::uint8_t>> {
public:
    std::vector<std::uint8_t> parse(const std::vector<std::uint8_t>& data) override { return data; }
};

} // namespace zel
