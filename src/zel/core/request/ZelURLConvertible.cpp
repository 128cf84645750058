/*
 * Returns a stored URL as it is, or parses stored text on each call and throws configLoadError
 * when parsing fails.
 */
#include "zel/ZelURLConvertible.hpp"

#include "zel/ZelError.hpp"

namespace zel {

platform::Url ZelURLConvertible::asURL() const {
    if (const auto* url = std::get_if<platform::Url>(&value_))
        return *url;
    auto parsed = platform::Url::parse(std::get<std::string>(value_));
    if (!parsed)
        throw error(ZelErrorType::configLoadError);
    return *parsed;
}

} // namespace zel
