/*
 * Checks that fonts are registered on first request, found again afterwards, and replaced by the
 * system font when the bundle lacks the file. Registry, log sink and resource path are shared by
 * the whole process, so the tests restore what they swap and use different faces.
 */
#include "zel/ZelFonts.hpp"
#include "zel/platform/Log.hpp"

#include <gtest/gtest.h>

using namespace zel;

TEST(ZelFonts, FirstRequestRegistersLaterOnesFindTheFont) {
    auto& registry = platform::ui::FontRegistry::shared();
    // Holds only if nothing earlier in the process has asked for this face.
    EXPECT_FALSE(registry.hasRegistered("RobotoCondensed-Bold"));
    auto bold = getRoboto("RobotoCondensed-Bold", 17);
    EXPECT_EQ(bold.name(), "RobotoCondensed-Bold");
    EXPECT_DOUBLE_EQ(bold.pointSize(), 17);
    EXPECT_TRUE(registry.hasRegistered("RobotoCondensed-Bold"));
    EXPECT_EQ(getRoboto("RobotoCondensed-Bold", 12).name(), "RobotoCondensed-Bold");

    auto log = std::make_shared<platform::MemoryLogSink>();
    // The sink is swapped in around this one call, so the single entry counted below can only come
    // from the repeated registration, which logs at debug level and does not throw.
    platform::LogSink::setShared(log);
    registerFont(*ZelBundle::shared(), "RobotoCondensed-Bold", ".ttf");
    platform::LogSink::setShared(nullptr);
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].level, platform::LogLevel::debug);
    EXPECT_EQ(log->entries()[0].message,
              "Error registering font: maybe it was already registered.");
    EXPECT_EQ(getRoboto("RobotoCondensed-Regular", 10).name(), "RobotoCondensed-Regular");
    EXPECT_EQ(getRoboto("RobotoCondensed-BoldItalic", 10).name(), "RobotoCondensed-BoldItalic");
}

TEST(ZelFonts, BundleWithoutTheFontFilesGivesSystemFonts) {
    ZelBundle::setResourcePath(ZEL_TEST_DATA_DIR "/bundle");
    // A face the other test never registers, so the test holds in one process too.
    auto font = getRoboto("RobotoCondensed-Medium", 21);
    // The fallback keeps the requested size of 21.
    EXPECT_EQ(font, platform::ui::Font::systemFont(21));
    EXPECT_FALSE(platform::ui::FontRegistry::shared().hasRegistered("RobotoCondensed-Medium"));
    ZelBundle::setResourcePath(ZEL_RESOURCES_DIR);
}
