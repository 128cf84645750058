#include "ReplyFence.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zel::test {
namespace {

using platform::av::ReplyFence;

const std::string kVideo = "http://origin/video/index.m3u8";
const std::string kAudio = "http://origin/audio/index.m3u8";

std::string segment(const std::string& stream, int n) {
    return stream.substr(0, stream.rfind('/') + 1) + "seg" + std::to_string(n) + ".ts";
}

void list(ReplyFence& fence, const std::string& playlist, bool ended) {
    fence.listSegments(playlist, {segment(playlist, 0), segment(playlist, 1), segment(playlist, 2)},
                       ended);
}

/// Waits (without sleeping on a guess) until `done` holds, at most a few seconds.
template <typename Done> bool eventually(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A stream is awaited from a reply until it asks for its next segment: not while a request
// of its own is out, not after the last segment of an ended playlist, and one stream asking
// again does not stand for another.
TEST(ReplyFence, AStreamIsAwaitedFromAReplyUntilItAsksAgain) {
    ReplyFence fence;
    list(fence, kVideo, true);
    list(fence, kAudio, true);
    EXPECT_FALSE(fence.activity().sinceAwaitedReply) << "nothing asked yet";

    const auto v0 = fence.segmentArrived(segment(kVideo, 0));
    const auto a0 = fence.segmentArrived(segment(kAudio, 0));
    EXPECT_FALSE(fence.activity().sinceAwaitedReply) << "both out";
    fence.segmentAnswered(segment(kVideo, 0), v0);
    EXPECT_TRUE(fence.activity().sinceAwaitedReply) << "video answered, its next not asked";
    fence.segmentAnswered(segment(kAudio, 0), a0);
    const auto a1 = fence.segmentArrived(segment(kAudio, 1));
    EXPECT_TRUE(fence.activity().sinceAwaitedReply) << "audio asking again says nothing of video";
    fence.segmentArrived(segment(kVideo, 1));
    EXPECT_FALSE(fence.activity().sinceAwaitedReply) << "both asked again";

    fence.segmentAnswered(segment(kAudio, 1), a1);
    const auto a2 = fence.segmentArrived(segment(kAudio, 2));
    fence.segmentAnswered(segment(kAudio, 2), a2);
    EXPECT_FALSE(fence.activity().sinceAwaitedReply) << "the audio playlist ended there";

    ReplyFence live;
    list(live, kAudio, false);
    const auto l2 = live.segmentArrived(segment(kAudio, 2));
    live.segmentAnswered(segment(kAudio, 2), l2);
    EXPECT_TRUE(live.activity().sinceAwaitedReply) << "a live playlist goes on";

    ReplyFence ranges;
    const auto file = segment(kVideo, 0);
    ranges.listSegments(kVideo, {file, file, file}, true);
    const auto r0 = ranges.segmentArrived(file);
    ranges.segmentAnswered(file, r0);
    EXPECT_TRUE(ranges.activity().sinceAwaitedReply)
        << "byte ranges of one file: its URL does not tell the end";
}

// Playlists and keys are fetched blocking: counted while served; a playlist's reply leaves
// its stream awaited (a segment download may follow), as does a key's.
TEST(ReplyFence, PlaylistAndKeyRequestsBlockAndTheirRepliesAreAwaited) {
    ReplyFence fence;
    fence.blockingStarted();
    fence.blockingStarted();
    EXPECT_EQ(fence.activity().blockingRequests, 2);
    fence.blockingAnswered(kVideo);
    list(fence, kVideo, true);
    EXPECT_EQ(fence.activity().blockingRequests, 1);
    EXPECT_TRUE(fence.activity().sinceAwaitedReply);
    fence.segmentArrived(segment(kVideo, 0));
    EXPECT_FALSE(fence.activity().sinceAwaitedReply);
    fence.blockingAnswered("");
    EXPECT_EQ(fence.activity().blockingRequests, 0);
    EXPECT_TRUE(fence.activity().sinceAwaitedReply) << "a key came";
}

// A reply that passed the fence is under way until it is made: its stream is neither out nor
// awaited meanwhile, yet a seek must wait for it. The seek cancels those passed before it.
TEST(ReplyFence, AReplyPastTheFenceIsUnderWayUntilItIsMade) {
    ReplyFence fence;
    list(fence, kVideo, true);
    const auto forever = ReplyFence::Clock::now() + std::chrono::seconds(30);
    const auto v0 = fence.segmentArrived(segment(kVideo, 0));
    EXPECT_EQ(fence.activity().repliesUnderWay, 0) << "asked, not ready";
    fence.waitToReply(v0, forever);
    EXPECT_EQ(fence.activity().repliesUnderWay, 1);
    EXPECT_FALSE(fence.activity().sinceAwaitedReply);
    fence.segmentAnswered(segment(kVideo, 0), v0);
    EXPECT_EQ(fence.activity().repliesUnderWay, 0);
    EXPECT_TRUE(fence.activity().sinceAwaitedReply) << "made: now its stream is awaited";

    const auto v1 = fence.segmentArrived(segment(kVideo, 1));
    const auto v2 = fence.segmentArrived(segment(kVideo, 2));
    fence.waitToReply(v1, forever);
    fence.raise();
    fence.admitNew();
    EXPECT_EQ(fence.activity().repliesUnderWay, 0) << "the seek cancelled it";
    fence.lower();
    fence.waitToReply(v2, forever);
    EXPECT_EQ(fence.activity().repliesUnderWay, 0) << "a reply held for the seek is no download";
    fence.segmentAnswered(segment(kVideo, 1), v1);
    fence.segmentAnswered(segment(kVideo, 2), v2);
    EXPECT_EQ(fence.activity().repliesUnderWay, 0);
}

// The seek sent cancels what the streams asked before it: a request held for it counts
// neither as out nor, once answered, as a reply; the restarted streams start afresh.
TEST(ReplyFence, WhatCameBeforeTheSeekNoLongerCounts) {
    ReplyFence fence;
    list(fence, kVideo, true);
    const auto v0 = fence.segmentArrived(segment(kVideo, 0));
    fence.raise();
    fence.admitNew();
    EXPECT_FALSE(fence.activity().sinceAwaitedReply);
    const auto v1 = fence.segmentArrived(segment(kVideo, 1));
    fence.segmentAnswered(segment(kVideo, 1), v1);
    EXPECT_TRUE(fence.activity().sinceAwaitedReply)
        << "the cancelled request still out must not hide the restarted stream's reply";
    fence.segmentAnswered(segment(kVideo, 0), v0);
    fence.segmentArrived(segment(kVideo, 2));
    EXPECT_FALSE(fence.activity().sinceAwaitedReply)
        << "the cancelled request's late answer is no reply";
}

// While the fence is up a segment reply waits: requests from before the seek was sent until
// the fence is lowered (or the proxy stops, unless the fence went up for a pipeline's stop, or
// the reply's deadline passes); requests from after it go at once.
TEST(ReplyFence, SegmentRepliesWaitAtTheFenceUntilItIsLowered) {
    struct Case {
        const char* what;
        void (*letGo)(ReplyFence&);
    };
    const Case cases[] = {
        {"lowered", [](ReplyFence& f) { f.lower(); }},
        {"stopped", [](ReplyFence& f) { f.stop(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyFence fence;
        const auto before = fence.segmentArrived("http://origin/a.ts");
        fence.raise();
        const auto during = fence.segmentArrived("http://origin/b.ts");
        std::atomic<int> answered{0};
        std::vector<std::thread> replies;
        for (const auto number : {before, during})
            replies.emplace_back([&, number] {
                fence.waitToReply(number, ReplyFence::Clock::now() + std::chrono::seconds(30));
                ++answered;
            });
        ASSERT_TRUE(eventually([&] { return fence.activity().heldReplies == 2; }));
        fence.admitNew();
        const auto after = fence.segmentArrived("http://origin/c.ts");
        fence.waitToReply(after, ReplyFence::Clock::now() + std::chrono::seconds(30));
        EXPECT_EQ(answered.load(), 0) << "the seek's requests stay held";
        c.letGo(fence);
        for (auto& t : replies)
            t.join();
        EXPECT_EQ(answered.load(), 2);
        EXPECT_EQ(fence.activity().heldReplies, 0);
    }

    ReplyFence stopping;
    const auto beforeStop = stopping.segmentArrived("http://origin/a.ts");
    stopping.raiseThroughStop();
    std::atomic<bool> letGo{false};
    std::thread reply([&] {
        stopping.waitToReply(beforeStop, ReplyFence::Clock::now() + std::chrono::seconds(30));
        letGo = true;
    });
    ASSERT_TRUE(eventually([&] { return stopping.activity().heldReplies == 1; }));
    stopping.stop();
    EXPECT_FALSE(letGo.load()) << "held through the proxy's stop";
    stopping.lower();
    reply.join();
    EXPECT_TRUE(letGo.load());

    ReplyFence fence;
    fence.raise();
    const auto held = fence.segmentArrived("http://origin/a.ts");
    const auto start = ReplyFence::Clock::now();
    fence.waitToReply(held, start + std::chrono::milliseconds(20));
    EXPECT_GE(ReplyFence::Clock::now() - start, std::chrono::milliseconds(20))
        << "held until its deadline";
}

} // namespace
} // namespace zel::test
