#pragma once

#include "zel/platform/Url.hpp"
#include "zel/platform/rx/Single.hpp"

#include <memory>
#include <string>

namespace zel {

class ZelPlayerConfig;

/// Anything that yields a configuration: a configuration object, the URL of a configuration
/// document, or that URL as text. Each subscription does the work anew and ends with one
/// configuration or one error.
class ZelPlayerConfigConvertible {
public:
    virtual ~ZelPlayerConfigConvertible() = default;
    virtual platform::rx::Single<std::shared_ptr<ZelPlayerConfig>> asPlayerConfig() const = 0;

    /// Downloads the document with GET and parses it (on the main loop). A "file" URL, which
    /// only a host can choose, is read from disk instead.
    static std::shared_ptr<ZelPlayerConfigConvertible> fromUrl(platform::Url url);
    /// A text the URL parser rejects fails each subscription at once with error 100.
    static std::shared_ptr<ZelPlayerConfigConvertible> fromString(std::string text);
};

} // namespace zel
