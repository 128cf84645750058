#include "zel/core/config/ZelHeartbeatReader.hpp"

#include "zel/core/json/JsonRead.hpp"

namespace zel {

std::shared_ptr<ZelHeartbeat> readHeartbeat(const nlohmann::json* block) {
    using namespace jsonread;
    const nlohmann::json* object = block ? asObject(*block) : nullptr;

    // The heartbeat speaks only HTTP: an address of another scheme counts as none.
    auto urlAt = [&](std::string_view key) -> std::optional<platform::Url> {
        auto text = stringAt(object, key);
        auto url = text ? platform::Url::parse(*text) : std::nullopt;
        if (!url || !url->isWebAddress())
            return std::nullopt;
        return url;
    };
    double interval = ZelHeartbeat::defaultValidationInterval;
    if (const auto* time = member(object, "time"); time && time->is_number())
        interval = time->get<double>();
    // Case-sensitive: only "POST" chooses POST; any other text, "GET" included, gives GET.
    const auto text = stringAt(object, "method");
    const auto method = (text ? zelUrlRequestMethodFromRawValue(*text) : std::nullopt)
                            .value_or(ZelUrlRequestMethod::get);
    return ZelHeartbeat::create(std::nullopt, urlAt("initializeUrl"), urlAt("url"),
                                boolAt(object, "enabled").value_or(false), interval,
                                stringAt(object, "ticket"), method);
}

} // namespace zel
