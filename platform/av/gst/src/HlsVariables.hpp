#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zel::platform::av {

/// The variables an HLS playlist defines with EXT-X-DEFINE, and their `{$name}` references
/// replaced by their values.
class HlsVariables {
public:
    using Values = std::map<std::string, std::string>;

    HlsVariables() = default;
    /// The variables of `playlist`: a `NAME` with its `VALUE`; an `IMPORT` of a media playlist
    /// takes the value `multivariantValues` holds; a `QUERYPARAM` takes the value of that
    /// parameter in the query of `loadedUrl`, the URL the playlist was asked for, escapes
    /// kept as they are since it is meant to go back into URIs. Of a name defined twice the
    /// first definition counts; a definition that names a value nowhere to be found defines
    /// nothing.
    static HlsVariables read(std::string_view playlist, bool multivariant,
                             std::string_view loadedUrl, const Values& multivariantValues);

    /// `text` with every reference to a defined variable replaced; a reference to another
    /// name stays as written.
    std::string substitute(std::string_view text) const;

    const Values& values() const { return values_; }

private:
    Values values_;
};

} // namespace zel::platform::av
