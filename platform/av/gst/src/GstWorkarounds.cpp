#include "GstWorkarounds.hpp"

#include <gst/gst.h>

#include <cstdlib>

namespace zel::platform::av {

GstWorkarounds GstWorkarounds::all() {
    return {};
}

GstWorkarounds GstWorkarounds::none() {
    return {false, false, false, false, false};
}

GstWorkarounds GstWorkarounds::forVersion(Version running) {
    // A development snapshot between two releases (a nano version of 1 or more) is taken as the
    // release before it: it may or may not carry a fix.
    auto workarounds = all();
    workarounds.seekGate = running < kSeekRaceMended;
    return workarounds;
}

std::optional<GstMediaBackend::Workarounds> GstWorkarounds::parseChoice(std::string_view text) {
    if (text == "on")
        return GstMediaBackend::Workarounds::on;
    if (text == "off")
        return GstMediaBackend::Workarounds::off;
    if (text == "auto")
        return GstMediaBackend::Workarounds::automatic;
    return std::nullopt;
}

GstWorkarounds GstWorkarounds::resolve(GstMediaBackend::Workarounds option, const char* environment,
                                       Version running) {
    if (option == GstMediaBackend::Workarounds::automatic && environment)
        option = parseChoice(environment).value_or(GstMediaBackend::Workarounds::automatic);
    switch (option) {
    case GstMediaBackend::Workarounds::on:
        return all();
    case GstMediaBackend::Workarounds::off:
        return none();
    case GstMediaBackend::Workarounds::automatic:
        break;
    }
    return forVersion(running);
}

GstWorkarounds GstWorkarounds::current(GstMediaBackend::Workarounds option) {
    return resolve(option, std::getenv(kEnvironmentVariable), runningVersion());
}

GstWorkarounds::Version GstWorkarounds::runningVersion() {
    guint major = 0, minor = 0, micro = 0, nano = 0;
    gst_version(&major, &minor, &micro, &nano);
    return {major, minor, micro};
}

std::string GstWorkarounds::describe() const {
    std::string names;
    auto add = [&names](bool on, const char* name) {
        if (on)
            names += (names.empty() ? "" : ", ") + std::string(name);
    };
    add(seekGate, "seek gate");
    add(seekEndMargin, "seek end margin");
    add(teardownSettle, "teardown settle");
    add(failedKeyAsBytes, "failed key as bytes");
    add(requestDeadline, "request deadline");
    return names.empty() ? "none" : names;
}

} // namespace zel::platform::av
