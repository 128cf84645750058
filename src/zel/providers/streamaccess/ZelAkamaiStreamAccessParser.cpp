#include "zel/providers/streamaccess/ZelAkamaiStreamAccessParser.hpp"

#include "zel/providers/streamaccess/HttpUrl.hpp"

#include <pugixml.hpp>

namespace zel {

namespace {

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
    // The token goes in as a query item of its own, escaped: whatever it holds cannot change
    // the URL's structure, and a URL that has a query keeps its one "?".
    if (auto url = parseHttpUrl(attributeText(token, "url").value_or(std::string())))
        reply.streamUrl = url->appendingQueryItem("hdnea", reply.authentication.value_or(""));
    return reply;
}

} // namespace zel
