#include "zel/providers/streamaccess/ZelAkamaiStreamAccessParser.hpp"

#include "zel/platform/PercentEncoding.hpp"
#include "zel/providers/streamaccess/HttpUrl.hpp"

#include <pugixml.hpp>

namespace zel {

namespace {

// The CDN's edge checks the token byte for byte as its service issued it, so the token keeps
// every character a query may carry ("=", "~", "*", "/", its own escapes). Only what would end
// the item or the query, and what no URL may hold, is escaped.
std::string tokenAsIssued(std::string_view token) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(token.size());
    for (std::size_t i = 0; i < token.size(); ++i) {
        const char c = token[i];
        const bool ownEscape = c == '%' && i + 2 < token.size() &&
                               platform::hexDigitValue(token[i + 1]) >= 0 &&
                               platform::hexDigitValue(token[i + 2]) >= 0;
        if (ownEscape ||
            (c != '&' && platform::isInCharacterSet(c, platform::CharacterSet::urlQueryAllowed))) {
            result.push_back(c);
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        result.push_back('%');
        result.push_back(digits[byte >> 4]);
        result.push_back(digits[byte & 0x0F]);
    }
    return result;
}

std::optional<std::string> attributeText(const pugi::xml_node& node, const char* name) {
    const auto attribute = node.attribute(name);
    if (!attribute)
        return std::nullopt;
    return std::string(attribute.value());
}

} // namespace

ZelAkamaiStreamAccess ZelAkamaiStreamAccessParser::parse(const std::vector<std::uint8_t>& data) {
    ZelAkamaiStreamAccess reply;
    pugi::xml_document document;
    // Entities other than the predefined ones are never expanded, so a reply cannot make the
    // reader fetch or grow anything.
    if (!document.load_buffer(data.data(), data.size(), pugi::parse_default))
        return reply;
    const auto root = document.document_element();
    if (std::string_view(root.name()) != "data")
        return reply;
    // Of several tokens the first counts.
    const auto token = root.child("token");
    if (!token)
        return reply;
    reply.authentication = attributeText(token, "auth");
    if (auto status = attributeText(token, "status"))
        reply.status = zelAkamaiStreamAccessStatusFromRawValue(*status);
    reply.statusText = attributeText(token, "statustext");
    reply.comment = attributeText(token, "comment");
    if (reply.status != ZelAkamaiStreamAccessStatus::success)
        return reply;
    // A URL that has a query keeps its one "?": the token becomes its last item.
    if (auto url = parseHttpUrl(attributeText(token, "url").value_or(std::string())))
        reply.streamUrl = url->appendingPercentEncodedQueryItem(
            "hdnea=" + tokenAsIssued(reply.authentication.value_or("")));
    return reply;
}

} // namespace zel
