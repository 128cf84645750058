/*
 * Checks how the set of active GStreamer workarounds is chosen. The library versions give the
 * starting answer, an environment value of "on" or "off" overrides it, and an explicit option
 * overrides both. The remaining tests cover the libsoup version found at run time and the text
 * that names the active workarounds.
 */
#include "GstWorkarounds.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zel::test {
namespace {

using platform::av::GstMediaBackend;
using platform::av::GstWorkarounds;
using Version = GstWorkarounds::Version;

// The seek gate answers a fault of GStreamer's and one of libsoup's: it runs while either
// library still has its fault, and when libsoup's version is unknown.
TEST(GstWorkaroundsTest, eachVersionGetsTheWorkaroundsItsReleaseStillNeeds) {
    const GstWorkarounds allOn = GstWorkarounds::all();
    // Differs from the full set in the seek gate alone, so the table also demands that the other
    // workarounds stay on for every version, even 2.0.0.
    GstWorkarounds withoutGate = allOn;
    withoutGate.seekGate = false;
    // The lowest libsoup in the table that no longer calls for the gate; 3.7.0 still does. Pairing
    // it with the first GStreamer rows leaves GStreamer's version to decide.
    const Version soupMended{3, 7, 1};
    struct Case {
        Version gstreamer;
        std::optional<Version> soup;
        GstWorkarounds expected;
    };
    // GStreamer's boundary lies between 1.22.6 and 1.22.7. The last four rows turn to libsoup:
    // GStreamer 1.26.0 is new enough by itself, but with libsoup 3.7.0 the gate stays on.
    const Case cases[] = {
        {{1, 20, 7}, soupMended, allOn},
        {{1, 22, 0}, soupMended, allOn},
        {{1, 22, 6}, soupMended, allOn},
        {{1, 22, 7}, soupMended, withoutGate},
        {{1, 22, 12}, soupMended, withoutGate},
        {{1, 23, 1}, soupMended, withoutGate},
        {{1, 28, 2}, Version{3, 8, 0}, withoutGate},
        {{2, 0, 0}, Version{4, 0, 0}, withoutGate},
        {{1, 22, 0}, Version{3, 2, 3}, allOn},
        {{1, 24, 2}, Version{3, 4, 4}, allOn},
        {{1, 26, 0}, Version{3, 7, 0}, allOn},
        {{1, 24, 0}, std::nullopt, allOn},
    };
    for (const auto& c : cases) {
        const auto got = GstWorkarounds::forVersions(c.gstreamer, c.soup);
        EXPECT_EQ(got, c.expected)
            << c.gstreamer.major << "." << c.gstreamer.minor << "." << c.gstreamer.micro
            << " with libsoup " << (c.soup ? std::to_string(c.soup->minor) : "unknown") << ": "
            << got.describe();
    }
}

TEST(GstWorkaroundsTest, anExplicitChoiceWinsOverTheEnvironmentWhichWinsOverTheVersion) {
    using W = GstMediaBackend::Workarounds;
    const Version old{1, 22, 0};
    const Version mended{1, 24, 0};
    // New enough to need no gate, so the two GStreamer versions give different answers: all
    // workarounds for 1.22.0, all but the gate for 1.24.0.
    const Version soup{3, 8, 0};
    struct Case {
        W option;
        // Null stands for an unset variable; like the empty string, it leaves the choice to the
        // version.
        const char* environment;
        Version version;
        GstWorkarounds expected;
    };
    // Overrides are paired with the version that would answer otherwise: "off" with the old one,
    // "on" with the mended one. Were the override ignored, the row would fail.
    const Case cases[] = {
        {W::automatic, nullptr, old, GstWorkarounds::forVersions(old, soup)},
        {W::automatic, nullptr, mended, GstWorkarounds::forVersions(mended, soup)},
        {W::automatic, "auto", old, GstWorkarounds::forVersions(old, soup)},
        {W::automatic, "off", old, GstWorkarounds::none()},
        {W::automatic, "on", mended, GstWorkarounds::all()},
        // Not a choice: the version decides.
        {W::automatic, "yes", mended, GstWorkarounds::forVersions(mended, soup)},
        {W::automatic, "", old, GstWorkarounds::forVersions(old, soup)},
        {W::on, "off", mended, GstWorkarounds::all()},
        {W::off, "on", old, GstWorkarounds::none()},
    };
    // The fallback text matters because streaming a null `const char*` is undefined behaviour.
    for (const auto& c : cases)
        EXPECT_EQ(GstWorkarounds::resolve(c.option, c.environment, c.version, soup), c.expected)
            << static_cast<int>(c.option) << " " << (c.environment ? c.environment : "(unset)")
            << " " << c.version.minor;
}

TEST(GstWorkaroundsTest, readsTheRunningLibsoupsVersion) {
    const auto soup = GstWorkarounds::runningSoupVersion();
    // An absent library is a valid outcome, so the test is skipped, not failed.
    if (!soup)
        GTEST_SKIP() << "no libsoup 3 on this machine";
    EXPECT_EQ(soup->major, 3u);
    EXPECT_EQ(GstWorkarounds::runningSoupVersion(), soup) << "read once, the same every time";
}

TEST(GstWorkaroundsTest, namesTheWorkaroundsThatRun) {
    // The wording and order are compared exactly, so adding, renaming or reordering a workaround
    // means changing this text too.
    EXPECT_EQ(GstWorkarounds::none().describe(), "none");
    EXPECT_EQ(GstWorkarounds::all().describe(), "seek gate, seek end margin, teardown settle, "
                                                "failed key as bytes, request deadline");
}

} // namespace
} // namespace zel::test
