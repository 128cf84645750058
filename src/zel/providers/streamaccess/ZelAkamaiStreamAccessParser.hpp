#pragma once

#include "zel/core/request/ZelParser.hpp"
#include "zel/providers/streamaccess/ZelAkamaiStreamAccess.hpp"

namespace zel {

/// Reads token replies: the attributes of the element "token" in the document element "data".
/// Never throws: a body that is no such XML gives a record with every field absent.
class ZelAkamaiStreamAccessParser : public ZelParser<ZelAkamaiStreamAccess> {
public:
    /// On status "0" the stream URL is the attribute "url" with the query item "hdnea" added
    /// after any query it has; the token keeps its bytes, escaped only where they would end the
    /// item or the query or cannot stand in a URL. It stays absent when "url" is no http or
    /// https URL.
    ZelAkamaiStreamAccess parse(const std::vector<std::uint8_t>& data) override;
};

} // namespace zel
