#pragma once

#include "zel/platform/Url.hpp"

#include <string>
#include <variant>

namespace zel {

/// A text or a URL that yields a URL. A text that is no URL (empty, or holding a character
/// that may not stand in a URL, such as a space) throws error 100.
class ZelURLConvertible {
public:
    ZelURLConvertible(std::string text) : value_(std::move(text)) {}
    ZelURLConvertible(const char* text) : value_(std::string(text)) {}
    ZelURLConvertible(platform::Url url) : value_(std::move(url)) {}

    platform::Url asURL() const;

private:
    std::variant<std::string, platform::Url> value_;
};

} // namespace zel
