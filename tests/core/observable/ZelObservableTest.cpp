/*
 * Checks which observers a ZelObservable reaches and when, plus the pairing done by withPrevious.
 * A Subject passes an int to whatever observers() returns, and each Counting appends it to `seen`,
 * so membership and delivery can be read back afterwards. An observer leaves the list through a
 * token, through remove, or by being destroyed, and the tests also let that happen in the middle
 * of a notification.
 */
#include "zel/ZelObservable.hpp"
#include "zel/core/rx/WithPrevious.hpp"
#include "zel/platform/rx/PublishSubject.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zel;

namespace {

struct Listener {
    virtual ~Listener() = default;
    virtual void event(int) {}
};

struct Counting : Listener {
    std::vector<int> seen;
    // Runs inside event, after the value is recorded, so a test can change the subject while send
    // is still looping.
    std::function<void(int)> onEvent;
    void event(int v) override {
        seen.push_back(v);
        if (onEvent)
            onEvent(v);
    }
};

struct Subject : ZelObservable<Listener> {
    void send(int v) {
        // One result of observers() serves the whole loop, so an add or remove made by an observer
        // shows only in the next send.
        for (const auto& observer : observers())
            observer->event(v);
    }
};

} // namespace

TEST(ZelObservable, AddingTwiceKeepsOneEntryAndAnyTokenRemovesIt) {
    Subject subject;
    auto a = std::make_shared<Counting>();
    auto first = subject.add(a);
    auto second = subject.add(a);
    EXPECT_EQ(subject.observers().size(), 1u);
    EXPECT_NE(first.identifier(), second.identifier());
    subject.send(1);
    EXPECT_EQ(a->seen, (std::vector<int>{1}));

    first.deregister();
    EXPECT_TRUE(subject.observers().empty());
    second.deregister(); // absent already: harmless
    subject.add(a);
    subject.remove(a);
    EXPECT_TRUE(subject.observers().empty());
}

TEST(ZelObservable, DeadObserverDropsOutButItsEntryStays) {
    Subject subject;
    auto a = std::make_shared<Counting>();
    auto b = std::make_shared<Counting>();
    subject.add(a);
    subject.add(b);
    // The test held the only owning reference, so the observer dies here: observers() skips it,
    // while the entry count still says 2.
    a.reset();
    EXPECT_EQ(subject.observers().size(), 1u);
    EXPECT_EQ(subject.observerEntryCount(), 2u);
    subject.send(3);
    EXPECT_EQ(b->seen, (std::vector<int>{3}));
}

TEST(ZelObservable, TokenOutlivingTheObservableDoesNothing) {
    auto subject = std::make_unique<Subject>();
    auto a = std::make_shared<Counting>();
    auto token = subject->add(a);
    subject.reset();
    token.deregister();
    EXPECT_EQ(token.description().rfind("ObserverToken(", 0), 0u);
    // The part between the parentheses is 36 characters long, which makes 15 + 36 = 51 in total.
    EXPECT_EQ(token.description().size(), std::string("ObserverToken()").size() + 36);
}

TEST(ZelObservable, NewObjectIsNeverMistakenForADeadOneAtTheSameAddress) {
    Subject subject;
    auto dead = std::make_shared<Counting>();
    auto staleToken = subject.add(dead);
    dead.reset();
    // Whatever address the allocator hands out, identity follows the object, not the address.
    auto fresh = std::make_shared<Counting>();
    subject.add(fresh);
    // Must remove nothing but the dead object's entry. With entries keyed by address, a reused
    // address would make this drop `fresh`, and the 9 would reach nobody.
    staleToken.deregister();
    EXPECT_EQ(subject.observers().size(), 1u);
    subject.send(9);
    EXPECT_EQ(fresh->seen, (std::vector<int>{9}));
}

TEST(ZelObservable, ChangesDuringANotificationApplyFromTheNextOne) {
    Subject subject;
    auto a = std::make_shared<Counting>();
    auto b = std::make_shared<Counting>();
    auto late = std::make_shared<Counting>();
    ObserverToken tokenB = subject.add(b);
    // `a` removes `b` and itself and adds `late` while the loop runs.
    a->onEvent = [&](int) {
        tokenB.deregister();
        subject.remove(a);
        subject.add(late);
    };
    subject.add(a);
    subject.send(1);
    EXPECT_EQ(a->seen, (std::vector<int>{1}));
    EXPECT_EQ(b->seen, (std::vector<int>{1})); // still in the snapshot
    EXPECT_TRUE(late->seen.empty());
    // By now `a` and `b` are out and `late` is in, so the 2 reaches `late` alone.
    subject.send(2);
    EXPECT_EQ(a->seen, (std::vector<int>{1}));
    EXPECT_EQ(b->seen, (std::vector<int>{1}));
    EXPECT_EQ(late->seen, (std::vector<int>{2}));
}

TEST(ZelObservable, SnapshotKeepsObserversAliveForTheLoop) {
    Subject subject;
    auto a = std::make_shared<Counting>();
    auto b = std::make_shared<Counting>();
    std::weak_ptr<Counting> weakB = b;
    a->onEvent = [&](int) { b.reset(); }; // the owner drops b during the loop
    subject.add(a);
    subject.add(b);
    subject.send(5);
    // The loop's references end with send, and `b` was already given up by its owner, so nothing
    // holds it any more.
    EXPECT_TRUE(weakB.expired());
    EXPECT_TRUE(subject.observers().size() == 1u);
}

TEST(ZelObservable, FreshObservableHasNoObservers) {
    Subject subject;
    EXPECT_TRUE(subject.observers().empty());
    EXPECT_EQ(subject.observerEntryCount(), 0u);
}

TEST(WithPrevious, PairsEachElementWithTheOneBefore) {
    platform::rx::PublishSubject<std::string> source;
    std::vector<std::pair<std::optional<std::string>, std::string>> seen;
    bool completed = false;
    auto sub = withPrevious(source.asObservable())
                   .subscribe(
                       [&](const WithPreviousPair<std::string>& p) {
                           seen.emplace_back(p.previous, p.current);
                       },
                       {}, [&] { completed = true; });
    // The subscription has to exist before the first element, because a PublishSubject does not
    // replay earlier ones.
    source.onNext("A");
    source.onNext("B");
    source.onNext("C");
    source.onCompleted();
    using P = std::pair<std::optional<std::string>, std::string>;
    // Three elements give three pairs; "A" has nothing before it, so its previous is empty rather
    // than an empty string.
    EXPECT_EQ(seen, (std::vector<P>{{std::nullopt, "A"}, {"A", "B"}, {"B", "C"}}));
    EXPECT_TRUE(completed);
}
