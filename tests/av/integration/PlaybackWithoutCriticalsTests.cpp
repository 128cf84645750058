// What the demuxer reads through the media proxy never trips GStreamer's own checks: a
// protected stream with no one to answer its keys (as a cast receiver without the sender's key
// service plays it) fails with the reason, and a slow origin plays.
#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/av/UrlAsset.hpp"
#include "zel/testing/FaultInjectingServer.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/media/HlsAesTestMedia.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <glib.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace zel::test {
namespace {

using namespace platform::av;

/// Collects the criticals and warnings GLib and GStreamer log while it lives.
class CriticalLog {
public:
    CriticalLog() { previous_ = g_log_set_default_handler(&CriticalLog::record, this); }
    ~CriticalLog() { g_log_set_default_handler(previous_, nullptr); }
    CriticalLog(const CriticalLog&) = delete;
    CriticalLog& operator=(const CriticalLog&) = delete;

    std::vector<std::string> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    static void record(const gchar* domain, GLogLevelFlags level, const gchar* message,
                       gpointer data) {
        if (!(level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_ERROR)))
            return;
        auto* self = static_cast<CriticalLog*>(data);
        std::lock_guard lock(self->mutex_);
        self->messages_.push_back(std::string(domain ? domain : "") + ": " +
                                  (message ? message : ""));
    }

    GLogFunc previous_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

TEST(PlaybackWithoutCriticalsTest, AProtectedStreamWithoutAKeyLoaderFailsWithTheReason) {
    CriticalLog log;
    {
        GstTestPlatform gst{HlsAesTestMedia::folder()};
        auto player = gst.backend->makePlayer();
        auto item =
            PlayerItem::create(gst.backend->makeUrlAsset(gst.server->url("/aes/index.m3u8")));
        player->replaceCurrentItem(item);
        player->play();
        ASSERT_TRUE(gst.waitUntil([&] { return item->status() == PlayerItemStatus::failed; }, 20))
            << "at " << player->currentTime() << " s";
        ASSERT_TRUE(item->error());
        EXPECT_EQ(item->error()->code, MediaErrorCode::contentIsProtected)
            << item->error()->description << ": " << item->error()->technicalDetail;
        player->replaceCurrentItem(nullptr);
        player.reset();
        gst.stop();
    }
    for (const auto& message : log.messages())
        ADD_FAILURE() << message;
}

TEST(PlaybackWithoutCriticalsTest, AStreamFromASlowOriginPlays) {
    CriticalLog log;
    {
        GstTestPlatform gst{HlsTestMedia::folder()};
        FaultInjectingServer origin(HlsTestMedia::folder());
        origin.inject("/vod/*", {MediaFault::drip, 0, 0});
        auto player = gst.backend->makePlayer();
        auto item = PlayerItem::create(gst.backend->makeUrlAsset(origin.url("/vod/index.m3u8")));
        player->replaceCurrentItem(item);
        player->play();
        // Past the second segment: each comes in about 0.7 s, well within its 2 s.
        EXPECT_TRUE(gst.waitUntil([&] { return player->currentTime() > 4.5; }, 20))
            << "at " << player->currentTime() << " s"
            << (item->error() ? ": " + item->error()->technicalDetail : "");
        EXPECT_FALSE(item->error().has_value()) << item->error()->technicalDetail;
        player->replaceCurrentItem(nullptr);
        player.reset();
        gst.stop();
    }
    for (const auto& message : log.messages())
        ADD_FAILURE() << message;
}

} // namespace
} // namespace zel::test
