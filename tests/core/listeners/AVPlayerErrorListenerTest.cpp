/*
 * Follows a media failure from the platform's error code to the ZelError that subscribers receive.
 * The mapping is tested on its own through errorFor; the other tests fail a simulated player item,
 * run the loop until idle and look at what the listener published. The fixture stores each
 * emission in order, empty ones included, so the tests can check how often something was published
 * as well as what.
 */
#include "zel/core/listeners/AVPlayerErrorListener.hpp"
#include "zel/testing/SimMediaFixture.hpp"

#include <gtest/gtest.h>

using namespace zel;
using platform::av::MediaError;

namespace {

class ErrorListenerTest : public zel::test::SimMediaTest {
protected:
    std::vector<std::optional<ZelError>> published;
    platform::rx::DisposablePtr subscription;

    // Subscribing delivers the current value at once, which is why the tests find one entry in
    // published before anything else has happened. A second call would replace the stored
    // subscription without disposing the first, so call it once per test.
    void listen(const AVPlayerErrorListener& listener) {
        subscription = listener.errorObservable().subscribe(
            [this](const std::optional<ZelError>& e) { published.push_back(e); });
    }
    void TearDown() override {
        // The callback writes into this fixture, so it is cut off before the base class takes the
        // simulation down. A test that never called listen has no subscription, hence the check.
        if (subscription)
            subscription->dispose();
        SimMediaTest::TearDown();
    }
};

} // namespace

TEST(AVPlayerErrorListenerMapping, MediaFrameworkCodesBecomeSessionKinds) {
    struct Case {
        std::int64_t platformCode;
        std::int64_t code;
    };
    // Ten platform codes have a session code of their own. The last three, -11866, -1009 and 0,
    // share 1050, so that code alone does not tell which failure occurred. The platform text is
    // carried along unchanged in each row.
    for (const auto& c : std::vector<Case>{{-11868, 1031},
                                           {-11867, 1001},
                                           {-11870, 1015},
                                           {-11869, 1032},
                                           {-11849, 1016},
                                           {-11853, 1002},
                                           {-11857, 1004},
                                           {-11828, 1018},
                                           {-11801, 1033},
                                           {-11817, 1012},
                                           {-11866, 1050},
                                           {-1009, 1050},
                                           {0, 1050}}) {
        auto e = AVPlayerErrorListener::errorFor(c.platformCode, "platform text");
        EXPECT_EQ(e.code(), c.code) << c.platformCode;
        EXPECT_EQ(e.internalCode(), c.code) << c.platformCode;
        EXPECT_EQ(e.technicalDescription(), "platform text");
        EXPECT_FALSE(e.action());
    }
}

TEST_F(ErrorListenerTest, ItemFailurePublishesOnceWithTheItemDescription) {
    auto player = readyPlayer("https://cdn.example/a.m3u8");
    AVPlayerErrorListener listener(player);
    listen(listener);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_FALSE(published[0]); // nothing failed yet

    player->failItem(MediaError(-11849, "media data could not be loaded"));
    // The failure reaches the listener through the simulated loop, so nothing may be expected
    // before it has run.
    sim.runUntilIdle();
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1]->code(), 1016);
    EXPECT_EQ(published[1]->technicalDescription(), "media data could not be loaded");
    EXPECT_TRUE(sim.log().contains("Player status failed."));

    // Watching has ended: a later failure of a new item publishes nothing.
    player->replaceCurrentItem(
        platform::av::PlayerItem::create(backend->makeUrlAsset("https://cdn.example/b.m3u8")));
    sim.runUntilIdle();
    player->failItem(MediaError(-11853, "parse"));
    sim.runUntilIdle();
    EXPECT_EQ(published.size(), 2u);
}

TEST_F(ErrorListenerTest, AlreadyFailedPlayerPublishesAtConstruction) {
    auto player = readyPlayer("https://cdn.example/a.m3u8");
    player->failItem(MediaError(-1009, "offline"));
    sim.runUntilIdle();
    // The player has failed before the listener exists. The first value a subscriber sees is
    // therefore the error itself, not the empty value that a healthy player gives.
    AVPlayerErrorListener listener(player);
    listen(listener);
    ASSERT_EQ(published.size(), 1u);
    ASSERT_TRUE(published[0]);
    EXPECT_EQ(published[0]->code(), 1050);
    EXPECT_EQ(published[0]->technicalDescription(), "offline");
}

TEST_F(ErrorListenerTest, ListenerGoesBeforeThePlayerWithoutDanglingObservations) {
    auto player = readyPlayer("https://cdn.example/a.m3u8");
    { AVPlayerErrorListener listener(player); }
    // The listener was destroyed at the end of the block above while the player lives on, so this
    // failure is raised with no listener left to receive it.
    player->failItem(MediaError(-11849, "after"));
    sim.runUntilIdle(); // would touch the freed listener if its observations outlived it
    SUCCEED();
}
