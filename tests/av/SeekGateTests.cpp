#include "SeekGate.hpp"

#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::test {
namespace {

using platform::VirtualRunLoop;
using platform::av::SeekGate;

constexpr SeekGate::Timing kTiming{0.040, 0.250, 0.005};
constexpr double kStep = 0.001;
// Loop times are seconds since 1970: a millisecond of them is exact enough.
constexpr double kSlack = 0.002;

/// The proxy as the gate sees it, on the test's clock; it records what the gate asks of it.
class FakeDownloads final : public SeekGate::Downloads {
public:
    explicit FakeDownloads(std::shared_ptr<VirtualRunLoop> loop) : loop_(std::move(loop)) {}

    void hold() override { calls.push_back("hold"); }
    void admitNew() override { calls.push_back("admit"); }
    void release() override { calls.push_back("release"); }
    SeekGate::Activity activity() const override {
        SeekGate::Activity activity;
        if (awaitedReplyAt)
            activity.sinceAwaitedReply = loop_->now() - *awaitedReplyAt;
        activity.blockingRequests = blocking;
        activity.repliesUnderWay = underWay;
        return activity;
    }

    void replyNow() { awaitedReplyAt = loop_->now(); }

    std::optional<double> awaitedReplyAt;
    int blocking = 0;
    int underWay = 0;
    std::vector<std::string> calls;

private:
    std::shared_ptr<VirtualRunLoop> loop_;
};

class SeekGateTest : public ::testing::Test {
public:
    void SetUp() override { platform::RunLoop::setMain(loop); }
    void TearDown() override {
        gate.reset();
        platform::RunLoop::setMain(nullptr);
    }

    double elapsed() const { return loop->now() - start; }
    /// Passes a seek and runs the loop millisecond by millisecond for `seconds`, calling
    /// `during` before each step; returns when (after the pass) the seek was sent, if it was.
    std::optional<double> passAndRun(double seconds,
                                     const std::function<void(double)>& during = {}) {
        std::optional<double> sentAt;
        gate->pass([&] {
            sends.push_back(downloads->calls);
            sentAt = elapsed();
        });
        while (elapsed() < seconds) {
            if (during)
                during(elapsed());
            loop->advance(kStep);
        }
        return sentAt;
    }

    std::shared_ptr<VirtualRunLoop> loop = VirtualRunLoop::create();
    double start = loop->now();
    std::shared_ptr<FakeDownloads> downloads = std::make_shared<FakeDownloads>(loop);
    std::unique_ptr<SeekGate> gate = std::make_unique<SeekGate>(downloads, kTiming);
    // What the downloads had been asked each time a seek was sent.
    std::vector<std::vector<std::string>> sends;
};

// A seek goes once no playlist or key request is being served, no segment reply is being made
// and no reply went out for the settle time, or once the bound passed, whichever comes first; never
// before.
TEST_F(SeekGateTest, ASeekGoesOnceTheDownloadsSettledOrTheBoundPassed) {
    struct Case {
        const char* what;
        std::optional<double> awaitedReply; // before the pass
        int blocking;
        std::function<void(FakeDownloads&, double)> during;
        double expected;
        int underWay = 0;
    };
    const std::vector<Case> cases = {
        {"every stream asked again", std::nullopt, 0, {}, 0.0},
        {"the reply awaited went long ago", -1.0, 0, {}, 0.0},
        {"a reply 10 ms before", -0.010, 0, {}, 0.030},
        {"a reply just before", 0.0, 0, {}, 0.040},
        {"the stream awaited asks again", 0.0, 0,
         [](FakeDownloads& d, double t) {
             if (t >= 0.013)
                 d.awaitedReplyAt.reset();
         },
         0.015},
        {"a reply while waiting", -0.010, 0,
         [](FakeDownloads& d, double t) {
             if (t >= 0.020 && t < 0.020 + kStep)
                 d.replyNow();
         },
         0.060},
        {"a playlist served for 100 ms", -1.0, 1,
         [](FakeDownloads& d, double t) {
             if (t >= 0.100 && d.blocking) {
                 d.blocking = 0;
                 d.replyNow();
             }
         },
         0.140},
        {"replies that never stop", 0.0, 0,
         [](FakeDownloads& d, double t) {
             if (static_cast<int>(t * 1000 + 0.5) % 10 == 0)
                 d.replyNow();
         },
         kTiming.bound},
        {"a playlist that never comes", -1.0, 1, {}, kTiming.bound},
        {"a segment reply made for 100 ms", -1.0, 0,
         [](FakeDownloads& d, double t) {
             if (t >= 0.100 && d.underWay) {
                 d.underWay = 0;
                 d.replyNow();
             }
         },
         0.140, 1},
        {"a segment reply never made", -1.0, 0, {}, kTiming.bound, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start = loop->now();
        downloads->calls.clear();
        downloads->awaitedReplyAt.reset();
        if (c.awaitedReply)
            downloads->awaitedReplyAt = loop->now() + *c.awaitedReply;
        downloads->blocking = c.blocking;
        downloads->underWay = c.underWay;
        const auto sentAt = passAndRun(0.5, [&](double t) {
            if (c.during)
                c.during(*downloads, t);
        });
        ASSERT_TRUE(sentAt) << "never sent";
        EXPECT_NEAR(*sentAt, c.expected, kSlack);
        EXPECT_NEAR(gate->lastWait(), c.expected, kSlack);
        EXPECT_FALSE(gate->waiting());
        gate->seekDone();
    }
}

// Segment replies are held from the moment a seek waits; requests arriving once it is sent
// are let through; the held replies go out only once the seek landed or was refused.
TEST_F(SeekGateTest, RepliesAreHeldWhileASeekWaitsAndLetGoOnceItIsDone) {
    downloads->replyNow();
    passAndRun(0.1);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0], (std::vector<std::string>{"hold", "admit"}));
    EXPECT_EQ(downloads->calls, (std::vector<std::string>{"hold", "admit"}))
        << "nothing is released before the seek is done";
    gate->seekDone();
    EXPECT_EQ(downloads->calls, (std::vector<std::string>{"hold", "admit", "release"}));
    gate->seekDone();
    EXPECT_EQ(downloads->calls.size(), 3u) << "released once";
}

// Seeks asked while one waits replace it: one seek is sent, the newest, when the first would
// have gone; the wait does not start over.
TEST_F(SeekGateTest, TheNewestSeekAskedWhileOneWaitsIsTheOneSent) {
    downloads->replyNow();
    std::vector<int> sent;
    gate->pass([&] { sent.push_back(1); });
    loop->advance(0.020);
    gate->pass([&] { sent.push_back(2); });
    loop->advance(0.010);
    gate->pass([&] { sent.push_back(3); });
    loop->advance(0.009);
    EXPECT_TRUE(sent.empty());
    loop->advance(0.002);
    EXPECT_EQ(sent, std::vector<int>{3});
    EXPECT_EQ(downloads->calls, (std::vector<std::string>{"hold", "admit"}));
    loop->advance(1.0);
    EXPECT_EQ(sent, std::vector<int>{3});
}

// A seek dropped while it waits (the item ends or fails) is never sent, held replies go, and
// the gate leaves no timer behind; the same when the gate itself goes.
TEST_F(SeekGateTest, AWaitingSeekDroppedIsNeverSentAndItsRepliesGo) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "gate destroyed" : "seek cancelled");
        gate = std::make_unique<SeekGate>(downloads, kTiming);
        downloads->calls.clear();
        downloads->replyNow();
        bool sent = false;
        gate->pass([&] { sent = true; });
        loop->advance(0.010);
        if (destroy)
            gate.reset();
        else
            gate->cancel();
        EXPECT_EQ(downloads->calls, (std::vector<std::string>{"hold", "release"}));
        loop->advance(1.0);
        EXPECT_FALSE(sent);
        EXPECT_EQ(loop->pendingCount(), 0u);
    }
}

// Without a proxy (it could not start) there is nothing to wait for; and a seek whose sending
// ends the gate's owner ends cleanly.
TEST_F(SeekGateTest, WithoutDownloadsOrWhenSendingEndsTheGateASeekGoesAtOnce) {
    SeekGate bare(nullptr, kTiming);
    bool sent = false;
    bare.pass([&] { sent = true; });
    EXPECT_TRUE(sent);
    bare.seekDone();

    downloads->replyNow();
    bool ended = false;
    gate->pass([&] {
        gate.reset();
        ended = true;
    });
    loop->advance(0.1);
    EXPECT_TRUE(ended);
    EXPECT_EQ(downloads->calls, (std::vector<std::string>{"hold", "admit", "release"}));
}

} // namespace
} // namespace zel::test
