#include "zel/platform/av/MediaBackend.hpp"
#include "zel/testing/platform/av/SimMediaPlayer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zel::test {
namespace {

using namespace platform::av;

// The contract picks no backend of its own: a host that forgot to install one hears of it at
// its first player, not through a player of a framework it may not even link.
TEST(MediaBackendTest, askingForTheSharedOneWithNoneInstalledIsAnError) {
    MediaBackend::setShared(nullptr);
    EXPECT_THROW(MediaBackend::shared(), std::logic_error);
}

TEST(MediaBackendTest, sharedIsTheOneInstalledUntilItIsRemoved) {
    auto backend = SimMediaBackend::create();
    MediaBackend::setShared(backend);
    EXPECT_EQ(MediaBackend::shared(), backend);
    MediaBackend::setShared(nullptr);
    EXPECT_THROW(MediaBackend::shared(), std::logic_error);
}

} // namespace
} // namespace zel::test
