#pragma once

#include "zel/core/request/ZelParser.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zel {

/// The certificate reply: the body unchanged.
class ZelDRMCertificateParserVerimatrix : public ZelParserRaw {};

/// The token reply: JSON whose object "data" holds the text "token". Throws ZelParseError for
/// any other body, an empty token included, so that no licence request goes out without one.
class ZelDRMTokenParserVerimatrix : public ZelParser<std::string> {
public:
    std::string parse(const std::vector<std::uint8_t>& data) override;
};

/// The licence reply: JSON whose "ckc" text holds the key response in standard base64 (yields
/// the decoded bytes), or the key response itself: a ClearKey key set with at least one usable
/// key (yields the body unchanged). Throws ZelParseError for any other body (no "ckc" and no
/// usable key, text that is not base64 or decodes to nothing, an error page), so that nothing
/// else is taken for a key.
class ZelDRMLicenseParserVerimatrix : public ZelParser<std::vector<std::uint8_t>> {
public:
    std::vector<std::uint8_t> parse(const std::vector<std::uint8_t>& data) override;
};

} // namespace zel
