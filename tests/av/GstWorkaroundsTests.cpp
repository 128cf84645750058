#include "GstWorkarounds.hpp"

#include <gtest/gtest.h>

namespace zel::test {
namespace {

using platform::av::GstMediaBackend;
using platform::av::GstWorkarounds;
using Version = GstWorkarounds::Version;

TEST(GstWorkaroundsTest, eachVersionGetsTheWorkaroundsItsReleaseStillNeeds) {
    const GstWorkarounds allOn = GstWorkarounds::all();
    GstWorkarounds withoutGate = allOn;
    withoutGate.seekGate = false;
    struct Case {
        Version version;
        GstWorkarounds expected;
    };
    const Case cases[] = {
        {{1, 20, 7}, allOn},       {{1, 22, 0}, allOn},        {{1, 22, 6}, allOn},
        {{1, 22, 7}, withoutGate}, {{1, 22, 10}, withoutGate}, {{1, 22, 12}, withoutGate},
        {{1, 23, 1}, withoutGate}, {{1, 24, 0}, withoutGate},  {{1, 28, 2}, withoutGate},
        {{2, 0, 0}, withoutGate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GstWorkarounds::forVersion(c.version), c.expected)
            << c.version.major << "." << c.version.minor << "." << c.version.micro << ": "
            << GstWorkarounds::forVersion(c.version).describe();
}

TEST(GstWorkaroundsTest, anExplicitChoiceWinsOverTheEnvironmentWhichWinsOverTheVersion) {
    using W = GstMediaBackend::Workarounds;
    const Version old{1, 22, 0};
    const Version mended{1, 24, 0};
    struct Case {
        W option;
        const char* environment;
        Version version;
        GstWorkarounds expected;
    };
    const Case cases[] = {
        {W::automatic, nullptr, old, GstWorkarounds::forVersion(old)},
        {W::automatic, nullptr, mended, GstWorkarounds::forVersion(mended)},
        {W::automatic, "auto", old, GstWorkarounds::forVersion(old)},
        {W::automatic, "off", old, GstWorkarounds::none()},
        {W::automatic, "on", mended, GstWorkarounds::all()},
        // Not a choice: the version decides.
        {W::automatic, "yes", mended, GstWorkarounds::forVersion(mended)},
        {W::automatic, "", old, GstWorkarounds::forVersion(old)},
        {W::on, "off", mended, GstWorkarounds::all()},
        {W::off, "on", old, GstWorkarounds::none()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GstWorkarounds::resolve(c.option, c.environment, c.version), c.expected)
            << static_cast<int>(c.option) << " " << (c.environment ? c.environment : "(unset)")
            << " " << c.version.minor;
}

TEST(GstWorkaroundsTest, namesTheWorkaroundsThatRun) {
    EXPECT_EQ(GstWorkarounds::none().describe(), "none");
    EXPECT_EQ(GstWorkarounds::all().describe(), "seek gate, seek end margin, teardown settle, "
                                                "failed key as bytes, request deadline");
}

} // namespace
} // namespace zel::test
