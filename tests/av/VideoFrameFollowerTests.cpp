#include "zel/platform/av/PlayerItem.hpp"
#include "zel/platform/av/UrlAsset.hpp"
#include "zel/platform/av/VideoFrameFollower.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zel::test {
namespace {

using namespace platform::av;

/// A player whose pictures the test hands out: a frame count and the frame, or none.
class FramePlayer final : public MediaPlayer {
public:
    std::optional<VideoFrame> frame;
    std::uint64_t count = 0;

    void deliver(double time) {
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(4 * 4, 0xff);
        frame =
            VideoFrame{2, 2, 8, time, std::shared_ptr<const std::uint8_t>(pixels, pixels->data())};
        ++count;
    }

    double currentTime() const override { return 0.0; }
    std::optional<VideoFrame> currentVideoFrame() const override { return frame; }
    std::uint64_t videoFrameCount() const override { return count; }

protected:
    void itemDidChange(const std::shared_ptr<PlayerItem>&) override {}
    void rateDidChange() override {}
    void startSeek(double, double, double) override {}
};

std::shared_ptr<PlayerItem> makeItem() {
    return PlayerItem::create(UrlAsset::create("https://media.example/vod.m3u8", nullptr));
}

// What a viewer expects of the picture under the controls while one item plays: it never
// blanks out while the player has no frame for a moment (a seek, a stall, a failure), and
// never shows the last item's picture over the next one.
TEST(VideoFrameFollowerTest, KeepsThePictureWhileTheSameItemIsCurrent) {
    auto player = std::make_shared<FramePlayer>();
    VideoFrameFollower frames;
    frames.follow(player);
    EXPECT_FALSE(frames.latest());

    player->replaceCurrentItem(makeItem());
    player->deliver(1.0);
    ASSERT_TRUE(frames.latest());
    EXPECT_EQ(frames.latest()->time, 1.0);
    player->deliver(2.0);
    EXPECT_EQ(frames.latest()->time, 2.0);

    // No frame for a moment: the last picture stays.
    player->frame.reset();
    ++player->count;
    ASSERT_TRUE(frames.latest());
    EXPECT_EQ(frames.latest()->time, 2.0);

    // Another item: its first picture has not come yet.
    player->replaceCurrentItem(makeItem());
    EXPECT_FALSE(frames.latest());
    player->deliver(0.5);
    ASSERT_TRUE(frames.latest());
    EXPECT_EQ(frames.latest()->time, 0.5);

    // A player that still hands out its last frame once the item went shows nothing.
    player->replaceCurrentItem(nullptr);
    EXPECT_FALSE(frames.latest());
}

TEST(VideoFrameFollowerTest, ThePictureStaysWithAPlayerLetGoOfAndGoesWithAnotherPlayer) {
    auto player = std::make_shared<FramePlayer>();
    player->replaceCurrentItem(makeItem());
    player->deliver(3.0);
    VideoFrameFollower frames;
    frames.follow(player);
    ASSERT_TRUE(frames.latest());

    frames.letGo();
    EXPECT_FALSE(frames.player());
    ASSERT_TRUE(frames.latest());
    EXPECT_EQ(frames.latest()->time, 3.0);

    frames.follow(std::make_shared<FramePlayer>());
    EXPECT_FALSE(frames.latest());
}

} // namespace
} // namespace zel::test
