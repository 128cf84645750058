// A host builds a configuration's heartbeat in code and gives it the body and the header
// fields of its initialisation request, with the public headers alone.
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/session/heartbeat/ZelHeartbeat.hpp"

namespace {

[[maybe_unused]] void configureHeartbeat(zel::ZelPlayerConfig& config) {
    auto heartbeat = zel::ZelHeartbeat::create(
        zel::ZelHeartbeatType::validateOnly, std::nullopt,
        zel::platform::Url::parse("https://heartbeat.example.com/validate"), true, 30.0,
        std::string("ticket"), zel::ZelUrlRequestMethod::post);
    heartbeat->setInitParams(zel::JsonObject{{"videoId", zel::JsonValue(7)}});
    heartbeat->setRequestHeaderFields(std::map<std::string, std::string>{{"X-Client", "host"}});
    config.setHeartbeat(heartbeat);
}

} // namespace
