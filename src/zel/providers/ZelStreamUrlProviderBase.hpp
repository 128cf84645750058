#pragma once

#include "zel/providers/ZelStreamUrlProvider.hpp"

#include <string_view>

namespace zel {

/// The direct provider: the stream URL is the text under "streamUrl" of the input. Also what
/// the factory makes for a key nobody registered.
class ZelStreamUrlProviderBase : public ZelStreamUrlProvider {
public:
    static constexpr std::string_view type = "Base";

    /// Yields at once on the subscribing thread: the URL, error 1101 for a text that is no
    /// URL, or error 1100 when "streamUrl" holds no text.
    platform::rx::Single<platform::Url> streamUrl(const JsonObject& data) override;
};

} // namespace zel
