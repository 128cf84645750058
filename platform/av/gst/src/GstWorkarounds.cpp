/*
 * Decides which workarounds run, from an explicit option, the environment's choice and the library
 * versions, in that order of precedence. The entry point current() gathers the environment and
 * both versions and hands them to resolve(), which works on its arguments alone and so can be run
 * for any combination of versions. The versions only affect the seek gate; the other flags stay on
 * unless the option or the environment turns everything off.
 */
#include "GstWorkarounds.hpp"

#include <dlfcn.h>
#include <gst/gst.h>

#include <cstdlib>

namespace zel::platform::av {

GstWorkarounds GstWorkarounds::all() {
    // The member initialisers of the struct are all true, so an empty initialiser switches
    // everything on.
    return {};
}

GstWorkarounds GstWorkarounds::none() {
    // One value per flag, in declaration order. A flag added to the struct but not here would take
    // its default and stay on.
    return {false, false, false, false, false};
}

GstWorkarounds GstWorkarounds::forVersions(Version running, std::optional<Version> soup) {
    // A development snapshot between two releases (a nano version of 1 or more) is taken as the
    // release before it: it may or may not carry a fix.
    auto workarounds = all();
    // Either library alone can keep the gate on: 1.22.6 with soup 3.7.1 has it, and so has 1.24.0
    // with soup 3.7.0, while 1.22.7 with 3.7.1 runs without it. The null test must come before the
    // dereference.
    workarounds.seekGate = running < kSeekRaceMended || !soup || *soup < kSoupCancelMended;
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
                                       Version running, std::optional<Version> soup) {
    // The environment is read only when the option is automatic, and text that parseChoice does
    // not know leaves it automatic.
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
    return forVersions(running, soup);
}

GstWorkarounds GstWorkarounds::current(GstMediaBackend::Workarounds option) {
    return resolve(option, std::getenv(kEnvironmentVariable), runningVersion(),
                   runningSoupVersion());
}

GstWorkarounds::Version GstWorkarounds::runningVersion() {
    guint major = 0, minor = 0, micro = 0, nano = 0;
    gst_version(&major, &minor, &micro, &nano);
    return {major, minor, micro};
}

std::optional<GstWorkarounds::Version> GstWorkarounds::runningSoupVersion() {
    // The download helper opens libsoup 3 by this name at run time; it links to none. Opening
    // it here loads nothing the demuxer would not load.
    static const std::optional<Version> version = []() -> std::optional<Version> {
        // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are looked up
        // through this handle. The surrounding static runs this once per process, and later calls
        // return the stored answer, even when that is none.
        void* soup = dlopen("libsoup-3.0.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (!soup)
            return std::nullopt;
        using Part = unsigned (*)();
        const auto major = reinterpret_cast<Part>(dlsym(soup, "soup_get_major_version"));
        const auto minor = reinterpret_cast<Part>(dlsym(soup, "soup_get_minor_version"));
        const auto micro = reinterpret_cast<Part>(dlsym(soup, "soup_get_micro_version"));
        std::optional<Version> read;
        // A version counts only when all three functions were found; a partial one would compare
        // wrongly, so it is reported as unknown, which keeps the seek gate on.
        if (major && minor && micro)
            read = Version{major(), minor(), micro()};
        // The numbers are already copied into `read`; the function pointers must not be called
        // after this.
        dlclose(soup);
        return read;
    }();
    return version;
}

// Joins the names in declaration order, as in "seek gate, request deadline" when just those two
// are on.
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
