/*
 * Covers which log entries pass the level threshold, how a message is formatted, and which
 * subsystem and category it is filed under. Entries are written through the shared logger and read
 * back from the simulated platform's log. The logger's level and the bundle identifier are
 * process-wide state, so the tests that change them put them back.
 */
#include "zel/ZelLogger.hpp"
#include "zel/platform/MainBundle.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;

namespace {
// The logger is a singleton, so a threshold set in one test would still apply in the next.
// Teardown returns it to defaultLevel, which lets all five levels through.
struct LoggerFixture : ::testing::Test {
    zel::test::SimPlatform sim;
    void TearDown() override { ZelLogger::sharedInstance().setLogLevel(ZelLogType::defaultLevel); }
};
} // namespace

TEST_F(LoggerFixture, ThresholdDropsLevelsWithALowerRawValue) {
    struct Case {
        ZelLogType threshold;
        std::vector<ZelLogType> written;
    };
    const std::vector<ZelLogType> all{ZelLogType::defaultLevel, ZelLogType::info, ZelLogType::debug,
                                      ZelLogType::error, ZelLogType::fault};
    // A level is written when its raw value is not below the threshold. The order is default,
    // info, debug, error, fault, so debug ranks above info: with the threshold at debug, default
    // and info are dropped and the other three remain.
    for (const auto& c : std::vector<Case>{
             {ZelLogType::defaultLevel, all},
             {ZelLogType::info,
              {ZelLogType::info, ZelLogType::debug, ZelLogType::error, ZelLogType::fault}},
             {ZelLogType::debug, {ZelLogType::debug, ZelLogType::error, ZelLogType::fault}},
             {ZelLogType::error, {ZelLogType::error, ZelLogType::fault}},
             {ZelLogType::fault, {ZelLogType::fault}},
         }) {
        // The log keeps the entries of the previous row, so it is emptied before each threshold is
        // tried.
        sim.log().clear();
        ZelLogger::sharedInstance().setLogLevel(c.threshold);
        for (auto level : all)
            ZelLogger::sharedInstance().log(level, ZelOSLog::ZelPlayerLog(), "Release ZelPlayer");
        std::vector<ZelLogType> written;
        for (const auto& entry : sim.log().entries())
            written.push_back(entry.level);
        EXPECT_EQ(written, c.written) << static_cast<int>(c.threshold);
    }
}

TEST_F(LoggerFixture, WritesSubsystemCategoryAndFormattedMessage) {
    // The format mixes platform and C style: %{public}@ takes "timeout", %d takes 504, and %%
    // comes out as a single percent sign.
    ZelLogger::sharedInstance().log(ZelLogType::error, ZelOSLog::ZelHeartbeatLog(),
                                    "Validation failed: %{public}@ (%d), 100%%", "timeout", 504);
    auto entries = sim.log().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].subsystem, "ZelPlayer");
    EXPECT_EQ(entries[0].category, "Heartbeat");
    EXPECT_EQ(entries[0].message, "Validation failed: timeout (504), 100%");
}

TEST(ZelOSLog, ElevenFixedCategories) {
    std::vector<std::string> categories{
        ZelOSLog::ZelPlayerLog().category,
        ZelOSLog::ZelMediaSessionLog().category,
        ZelOSLog::ZelHeartbeatLog().category,
        ZelOSLog::ZelPlayerModeInlineLog().category,
        ZelOSLog::ZelPlayerModePresentationLog().category,
        ZelOSLog::ZelPlayerBindingLog().category,
        ZelOSLog::ZelPlayerLayerManagerLog().category,
        ZelOSLog::ZelPlayerConfigLog().category,
        ZelOSLog::ZelPlayerAVSessionControllerLog().category,
        ZelOSLog::ZelPlayerChromeSessionControllerLog().category,
        ZelOSLog::ZelDefaultLog().category,
    };
    // The comparison is by position, so the names must stand in the same order as the calls above.
    EXPECT_EQ(categories, (std::vector<std::string>{
                              "ZelPlayer", "Media Session", "Heartbeat", "Mode Inline",
                              "Mode Presentation", "Binding", "Layer Manager", "Config",
                              "AVSessionController", "Chrome Session Controller", "Default"}));
}

TEST(ZelOSLog, SubsystemIsTheHostIdentifierWhenSet) {
    // With no host identifier set, the subsystem falls back to "ZelPlayer". It is looked up on
    // each call, so a later identifier takes effect at once.
    EXPECT_EQ(ZelOSLog::subsystem(), "ZelPlayer");
    platform::MainBundle::setIdentifier("com.example.host");
    EXPECT_EQ(ZelOSLog::subsystem(), "com.example.host");
    // Clearing the identifier restores the fallback that the formatting test expects to find.
    platform::MainBundle::setIdentifier(std::nullopt);
}
