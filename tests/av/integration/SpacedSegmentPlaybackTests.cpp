// Segment names as some origins write them, with spaces and letters beyond ASCII: the demuxer
// meets them only as the proxy resolved them, and the stream plays on the real pipeline.
#include "zel/platform/PercentEncoding.hpp"
#include "zel/platform/av/MediaPlayer.hpp"
#include "zel/platform/av/UrlAsset.hpp"
#include "zel/testing/GstTestPlatform.hpp"
#include "zel/testing/LoopbackServer.hpp"
#include "zel/testing/media/HlsTestMedia.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zel::test {
namespace {

using namespace platform::av;
namespace fs = std::filesystem;

/// The generated VOD stream with its segments renamed, under `folder`/spaced: each segment's
/// new name, as the playlist lists it (white space around some lines included), in order.
std::vector<std::string> writeRenamedStream(const fs::path& folder) {
    const fs::path source = HlsTestMedia::folder() / "vod";
    fs::create_directories(folder / "spaced");
    std::ifstream in(source / "index.m3u8");
    std::ofstream playlist(folder / "spaced" / "index.m3u8");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            playlist << line << '\n';
            continue;
        }
        const std::string number = line.substr(3, 3);
        names.push_back(names.size() % 2 == 0 ? "Erste Halbzeit " + number + ".ts"
                                              : "Tor f\xC3\xBCr K\xC3\xB6ln " + number + ".ts");
        fs::copy_file(source / line, folder / "spaced" / names.back());
        playlist << (names.size() % 3 == 0 ? " " + names.back() + "\t" : names.back()) << '\n';
    }
    return names;
}

class SpacedSegmentPlaybackTest : public ::testing::Test {
protected:
    void TearDown() override {
        player.reset();
        gst.stop();
        fs::remove_all(folder);
    }

    const fs::path folder =
        fs::temp_directory_path() / ("zel-spaced-segments-" + std::to_string(getpid()));
    const std::vector<std::string> names = writeRenamedStream(folder);
    GstTestPlatform gst{folder};
    std::shared_ptr<MediaPlayer> player = gst.backend->makePlayer();
};

TEST_F(SpacedSegmentPlaybackTest, AStreamWhoseSegmentNamesHoldSpacesPlaysThroughTheProxy) {
    // A web server decodes the path it is asked for before it looks for the file.
    gst.server->setFallback([root = folder](const RecordedRequest& request) {
        const auto path = platform::percentDecode(request.path);
        if (!path || path->find("..") != std::string::npos ||
            !fs::is_regular_file(root / path->substr(1)))
            return ScriptedReply::withStatus(404, "missing");
        std::ifstream in(root / path->substr(1), std::ios::binary);
        std::ostringstream body;
        body << in.rdbuf();
        return ScriptedReply::withStatus(200, body.str(), {{"Content-Type", "video/mp2t"}});
    });
    auto item =
        PlayerItem::create(gst.backend->makeUrlAsset(gst.server->url("/spaced/index.m3u8")));
    player->replaceCurrentItem(item);
    ASSERT_TRUE(gst.waitUntil([&] { return item->status() != PlayerItemStatus::unknown; }, 10));
    ASSERT_EQ(item->status(), PlayerItemStatus::readyToPlay)
        << (item->error() ? item->error()->technicalDetail : "");
    player->play();
    // Past the third segment, the one listed with white space around it.
    EXPECT_TRUE(gst.waitUntil([&] { return player->currentTime() > 6.5; }, 15))
        << "stuck at " << player->currentTime()
        << (item->error() ? ": " + item->error()->technicalDetail : "");
    EXPECT_FALSE(item->error().has_value()) << item->error()->technicalDetail;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_FALSE(
            gst.server
                ->requestsTo("GET",
                             "/spaced/" + platform::percentEncode(
                                              names[i], platform::CharacterSet::urlPathAllowed))
                .empty());
    }
}

} // namespace
} // namespace zel::test
