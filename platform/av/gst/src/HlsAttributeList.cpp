/*
 * Walks the attribute list once from left to right and collects name, value and value offset
 * without copying text. The results point into `text`, whose characters must outlive them, and
 * keep the order of the list.
 */
#include "HlsAttributeList.hpp"

namespace zel::platform::av {

std::vector<HlsAttribute> parseHlsAttributeList(std::string_view text) {
    std::vector<HlsAttribute> attributes;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isHlsBlank(text[at]))
            ++at;
        const std::size_t equals = text.find_first_of("=,", at);
        if (equals == std::string_view::npos)
            break;
        // A comma before any '=' ends an attribute that has no value, so reading resumes behind
        // it.
        if (text[equals] == ',') {
            at = equals + 1;
            continue;
        }
        HlsAttribute attribute;
        attribute.name = trimmedHlsBlanks(text.substr(at, equals - at));
        std::size_t next;
        if (equals + 1 < text.size() && text[equals + 1] == '"') {
            const std::size_t start = equals + 2;
            const std::size_t close = text.find('"', start);
            if (close == std::string_view::npos)
                break;
            attribute.quoted = true;
            attribute.value = text.substr(start, close - start);
            // In METHOD=AES-128,URI="a,b" the URI value starts at 20, just behind its opening
            // quote, and has length 3.
            attribute.valueOffset = start;
            next = text.find(',', close + 1);
        } else {
            const std::size_t start = equals + 1;
            next = text.find(',', start);
            const std::size_t end = next == std::string_view::npos ? text.size() : next;
            attribute.value = text.substr(start, end - start);
            attribute.valueOffset = start;
        }
        // An entry with an empty name, such as =5, is dropped, but reading goes on behind it.
        if (!attribute.name.empty())
            attributes.push_back(attribute);
        if (next == std::string_view::npos)
            break;
        at = next + 1;
    }
    return attributes;
}

} // namespace zel::platform::av
