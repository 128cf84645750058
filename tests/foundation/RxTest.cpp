#include "zel/platform/rx/Rx.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace zel::platform;
using namespace zel::platform::rx;

namespace {

struct Recorder {
    std::vector<int> values;
    int completions = 0;
    int errors = 0;

    Observer<int> observer() {
        return {[this](const int& v) { values.push_back(v); },
                [this](std::exception_ptr) { ++errors; }, [this] { ++completions; }};
    }
};

} // namespace

TEST(ValueRelay, ReplaysCurrentValueThenFollowsInOrder) {
    ValueRelay<int> relay(1);
    relay.accept(2);
    Recorder first;
    auto sub = relay.asObservable().subscribe(first.observer());
    relay.accept(3);
    Recorder second;
    auto sub2 = relay.asObservable().subscribe(second.observer());
    relay.accept(4);

    EXPECT_EQ(first.values, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(second.values, (std::vector<int>{3, 4}));
    EXPECT_EQ(relay.value(), 4);
    EXPECT_EQ(first.completions + first.errors, 0);
}

TEST(ValueRelay, DisposedSubscriberStopsAndIsRemoved) {
    ValueRelay<int> relay(0);
    Recorder r;
    auto sub = relay.asObservable().subscribe(r.observer());
    EXPECT_EQ(relay.observerCount(), 1u);
    sub->dispose();
    relay.accept(5);
    EXPECT_EQ(r.values, (std::vector<int>{0}));
    EXPECT_EQ(relay.observerCount(), 0u);
}

TEST(ValueRelay, ObserverRemovedDuringDeliveryGetsNothingMore) {
    ValueRelay<int> relay(0);
    DisposablePtr second;
    std::vector<int> seenBySecond;
    auto first = relay.asObservable().skip(1).subscribe([&](const int&) { second->dispose(); });
    second = relay.asObservable().subscribe([&](const int& v) { seenBySecond.push_back(v); });
    relay.accept(1);
    relay.accept(2);
    EXPECT_EQ(seenBySecond, (std::vector<int>{0}));
}

TEST(ValueRelay, SubscriptionLivesWithoutItsHandleUntilTheRelayGoes) {
    std::vector<int> seen;
    auto relay = std::make_unique<ValueRelay<int>>(1);
    relay->asObservable().map([](int v) { return v * 10; }).subscribe([&](const int& v) {
        seen.push_back(v);
    });
    relay->accept(2);
    relay.reset(); // the chain is freed with the relay: the leak check would catch a cycle
    EXPECT_EQ(seen, (std::vector<int>{10, 20}));
}

TEST(PublishSubject, SendsOnlyLaterValuesAndReplaysTerminalEvent) {
    PublishSubject<int> subject;
    subject.onNext(1);
    Recorder r;
    auto sub = subject.asObservable().subscribe(r.observer());
    subject.onNext(2);
    subject.onCompleted();
    subject.onNext(3);
    Recorder late;
    auto lateSub = subject.asObservable().subscribe(late.observer());
    EXPECT_EQ(r.values, (std::vector<int>{2}));
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(late.completions, 1);
    EXPECT_TRUE(late.values.empty());
}

TEST(PublishSubject, ErrorReachesEveryObserverOnce) {
    PublishSubject<int> subject;
    Recorder a, b;
    auto s1 = subject.asObservable().subscribe(a.observer());
    auto s2 = subject.asObservable().map([](int v) { return v; }).subscribe(b.observer());
    subject.onError(std::make_exception_ptr(std::runtime_error("boom")));
    subject.onError(std::make_exception_ptr(std::runtime_error("again")));
    EXPECT_EQ(a.errors, 1);
    EXPECT_EQ(b.errors, 1);
    EXPECT_FALSE(subject.hasObservers());
}

struct OperatorCase {
    std::string name;
    std::function<Observable<int>(Observable<int>)> apply;
    std::vector<int> input;
    std::vector<int> expected;
    bool completes;

    friend void PrintTo(const OperatorCase& c, std::ostream* os) { *os << c.name; }
};

class OperatorTable : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(OperatorTable, TransformsTheSequence) {
    const auto& c = GetParam();
    PublishSubject<int> subject;
    Recorder r;
    auto sub = c.apply(subject.asObservable()).subscribe(r.observer());
    for (int v : c.input)
        subject.onNext(v);
    EXPECT_EQ(r.values, c.expected);
    EXPECT_EQ(r.completions, c.completes ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rx, OperatorTable,
    ::testing::Values(
        OperatorCase{"map",
                     [](auto o) { return o.map([](int v) { return v * 2; }); },
                     {1, 2, 3},
                     {2, 4, 6},
                     false},
        OperatorCase{"mapChangesType",
                     [](auto o) {
                         return o.map([](int v) { return std::to_string(v); })
                             .map([](const std::string& s) { return static_cast<int>(s.size()); });
                     },
                     {5, 50, 500},
                     {1, 2, 3},
                     false},
        OperatorCase{"filter",
                     [](auto o) { return o.filter([](const int& v) { return v % 2; }); },
                     {1, 2, 3, 4, 5},
                     {1, 3, 5},
                     false},
        OperatorCase{"skip", [](auto o) { return o.skip(2); }, {1, 2, 3, 4}, {3, 4}, false},
        OperatorCase{"skipMoreThanSent", [](auto o) { return o.skip(9); }, {1, 2}, {}, false},
        OperatorCase{"take", [](auto o) { return o.take(2); }, {1, 2, 3}, {1, 2}, true},
        OperatorCase{"takeZero", [](auto o) { return o.take(0); }, {1}, {}, true},
        OperatorCase{"scan",
                     [](auto o) { return o.scan(10, [](int acc, int v) { return acc + v; }); },
                     {1, 2, 3},
                     {11, 13, 16},
                     false},
        OperatorCase{"distinctUntilChanged",
                     [](auto o) { return o.distinctUntilChanged(); },
                     {1, 1, 2, 2, 1, 3, 3},
                     {1, 2, 1, 3},
                     false},
        OperatorCase{
            "chain",
            [](auto o) { return o.skip(1).filter([](const int& v) { return v > 0; }).take(2); },
            {5, -1, 7, 8, 9},
            {7, 8},
            true}),
    [](const auto& info) { return info.param.name; });

TEST(Observable, TakeEndsTheUpstreamSubscription) {
    ValueRelay<int> relay(1);
    Recorder r;
    auto sub = relay.asObservable().take(1).subscribe(r.observer());
    EXPECT_EQ(r.values, (std::vector<int>{1}));
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(relay.observerCount(), 0u);
}

TEST(DisposeBag, DroppingTheBagEndsEverySubscription) {
    PublishSubject<int> subject;
    Recorder a, b;
    {
        DisposeBag bag;
        disposedBy(subject.asObservable().subscribe(a.observer()), bag);
        disposedBy(
            subject.asObservable().filter([](const int&) { return true; }).subscribe(b.observer()),
            bag);
        subject.onNext(1);
        EXPECT_EQ(bag.size(), 2u);
    }
    subject.onNext(2);
    EXPECT_EQ(a.values, (std::vector<int>{1}));
    EXPECT_EQ(b.values, (std::vector<int>{1}));
    EXPECT_FALSE(subject.hasObservers());
}

TEST(DisposeBag, SyncBagTakesInsertionsFromManyThreads) {
    PublishSubject<int> subject;
    SyncDisposeBag bag;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                bag.insert(subject.asObservable().subscribe([](const int&) {}));
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(bag.size(), 400u);
    bag.disposeAll();
    EXPECT_FALSE(subject.hasObservers());
}

TEST(ObserveOn, HopsToTheMainLoopInOrderAndNotAfterDisposal) {
    zel::test::SimPlatform sim;
    PublishSubject<int> subject;
    std::vector<int> seen;
    std::thread::id deliveredOn;
    auto sub =
        subject.asObservable().observeOn(MainScheduler::instance()).subscribe([&](const int& v) {
            seen.push_back(v);
            deliveredOn = std::this_thread::get_id();
        });
    std::thread sender([&] {
        subject.onNext(1);
        subject.onNext(2);
    });
    sender.join();
    EXPECT_TRUE(seen.empty()); // nothing runs until the loop turns
    sim.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());

    std::thread([&] { subject.onNext(3); }).join();
    sub->dispose();
    sim.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(ObserveOn, OnTheLoopThreadDeliversAtOnceButKeepsOrderBehindQueuedWork) {
    zel::test::SimPlatform sim;
    std::vector<int> seen;
    auto scheduler = MainScheduler::instance();
    scheduler->schedule([&] {
        seen.push_back(1);
        scheduler->schedule([&] { seen.push_back(3); }); // queued behind the running block
        seen.push_back(2);
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    sim.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(Single, DeliversOneResultThroughMapAndFlatMap) {
    int result = 0;
    Single<int>::just(2)
        .map([](int v) { return v + 1; })
        .flatMap([](int v) { return Single<std::string>::just(std::string(v, 'x')); })
        .map([](const std::string& s) { return static_cast<int>(s.size()) * 100; })
        .subscribe([&](const int& v) { result = v; });
    EXPECT_EQ(result, 300);
}

TEST(Single, ErrorsSkipTheTransformsAndThrowingTransformsBecomeErrors) {
    std::string message;
    bool mapped = false;
    Single<int>::error(std::make_exception_ptr(std::runtime_error("first")))
        .map([&](int v) {
            mapped = true;
            return v;
        })
        .subscribe([](const int&) { FAIL(); },
                   [&](std::exception_ptr e) {
                       try {
                           std::rethrow_exception(e);
                       } catch (const std::runtime_error& err) {
                           message = err.what();
                       }
                   });
    EXPECT_FALSE(mapped);
    EXPECT_EQ(message, "first");

    bool failed = false;
    Single<int>::just(1)
        .map([](int) -> int { throw std::logic_error("bad"); })
        .subscribe([](const int&) { FAIL(); }, [&](std::exception_ptr) { failed = true; });
    EXPECT_TRUE(failed);
}

TEST(Single, CreateCallsBackOnceAndDisposalSilencesIt) {
    zel::test::SimPlatform sim;
    int successes = 0;
    auto deferred = Single<int>::create([](SingleObserver<int> observer) {
        RunLoop::main()->post([observer] {
            observer.success(1);
            observer.success(2);
            observer.error(nullptr);
        });
        return emptyDisposable();
    });
    auto kept = deferred.subscribe([&](const int& v) { successes += v; });
    auto dropped = deferred.subscribe([&](const int&) { successes += 100; });
    dropped->dispose();
    sim.runUntilIdle();
    EXPECT_EQ(successes, 1);
}

// An operation that never answers (a stalled download) must not keep its subscriber alive
// once the subscription is disposed, through any chain of operators.
TEST(Single, DisposalReleasesWhatTheCallbacksHoldWhileTheOperationRuns) {
    zel::test::SimPlatform sim;
    std::vector<SingleObserver<int>> pending; // what the stalled operation keeps
    auto stalled = Single<int>::create([&](SingleObserver<int> observer) {
        pending.push_back(observer);
        return emptyDisposable();
    });
    auto owner = std::make_shared<int>(0);
    std::weak_ptr<int> watch = owner;
    auto subscription =
        stalled.map([](int v) { return v; })
            .observeOn(MainScheduler::instance())
            .subscribe([owner](const int& v) { *owner = v; }, [owner](std::exception_ptr) {});
    owner.reset();
    ASSERT_FALSE(watch.expired());
    subscription->dispose();
    EXPECT_TRUE(watch.expired());
    // A late answer reaches nobody.
    pending.front().success(5);
    sim.runUntilIdle();
    EXPECT_TRUE(watch.expired());
}

TEST(Single, ObserveOnDeliversOnTheLoop) {
    zel::test::SimPlatform sim;
    int value = 0;
    std::thread([&] {
        Single<int>::just(7).observeOn(MainScheduler::instance()).subscribe([&](const int& v) {
            value = v;
        });
    }).join();
    EXPECT_EQ(value, 0);
    sim.runUntilIdle();
    EXPECT_EQ(value, 7);
}
