/*
 * Checks a notification centre that calls registered blocks by name and sender. Posting runs the
 * matching blocks before it returns, in the order they were added, and on the posting thread.
 * Blocks may themselves add, remove or post, so several tests change the list in the middle of a
 * delivery and pin down who is still called. Most tests use a centre of their own; the reset test
 * uses the shared default one.
 */
#include "zel/platform/NotificationCenter.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using zel::platform::Notification;
using zel::platform::NotificationCenter;
using zel::platform::ObserverHandle;

namespace {

// Only the addresses matter, as sender identities; the values are never read.
int firstSender = 1;
int secondSender = 2;

} // namespace

TEST(NotificationCenterTest, DeliversByNameAndSender) {
    NotificationCenter center;
    std::map<std::string, int> received;
    // The label is captured by value because the parameter is gone when the block runs, while the
    // map is shared by reference.
    auto count = [&](std::string observer) {
        return [&received, observer](const Notification&) { ++received[observer]; };
    };
    // A null sender in a registration matches any sender, and an empty name matches any name. The
    // four observers cover each combination.
    center.addObserver("play", nullptr, count("play from anyone"));
    center.addObserver("play", &firstSender, count("play from first"));
    center.addObserver("", nullptr, count("everything"));
    center.addObserver("", &secondSender, count("everything from second"));

    struct Case {
        std::string name;
        const void* sender;
        std::map<std::string, int> expected;
    };
    // A post with a null sender reaches only observers that did not ask for a particular one. An
    // observer that is not called leaves no entry in the map, so the comparison also proves
    // silence.
    const Case cases[] = {
        {"play",
         &firstSender,
         {{"play from anyone", 1}, {"play from first", 1}, {"everything", 1}}},
        {"play",
         &secondSender,
         {{"play from anyone", 1}, {"everything", 1}, {"everything from second", 1}}},
        {"play", nullptr, {{"play from anyone", 1}, {"everything", 1}}},
        {"pause", &firstSender, {{"everything", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        center.post({c.name, c.sender, {}});
        EXPECT_EQ(received, c.expected);
    }
}

TEST(NotificationCenterTest, HandsTheNotificationToTheBlock) {
    NotificationCenter center;
    std::optional<int> rate;
    const void* sender = nullptr;
    center.addObserver("rate", nullptr, [&](const Notification& notification) {
        // The cast throws if the stored type is not exactly int. An empty rate after the post
        // would mean the block never ran.
        rate = std::any_cast<int>(notification.userInfo.at("rate"));
        sender = notification.object;
    });
    center.post({"rate", &firstSender, {{"rate", 2}}});
    EXPECT_EQ(rate, 2);
    EXPECT_EQ(sender, &firstSender);
}

TEST(NotificationCenterTest, RemovedObserversReceiveNothing) {
    NotificationCenter center;
    int calls = 0;
    auto handle = center.addObserver("tick", nullptr, [&](const Notification&) { ++calls; });
    // A copy of a handle names the same registration, so removing through it is enough. Removing
    // again through the original, or through a handle that was never assigned, does nothing.
    auto copy = handle;
    center.post({"tick", nullptr, {}});
    center.removeObserver(copy);
    center.post({"tick", nullptr, {}});
    center.removeObserver(handle);
    center.removeObserver(ObserverHandle{});
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, ObserversMayRemoveObserversDuringDelivery) {
    NotificationCenter center;
    std::vector<std::string> calls;
    ObserverHandle self, later;
    // The handle is captured by reference because it gets its value only after the block has been
    // created.
    self = center.addObserver("tick", nullptr, [&](const Notification&) {
        calls.push_back("self");
        center.removeObserver(self);
        center.removeObserver(later);
    });
    later =
        center.addObserver("tick", nullptr, [&](const Notification&) { calls.push_back("later"); });
    center.addObserver("tick", nullptr, [&](const Notification&) { calls.push_back("last"); });

    center.post({"tick", nullptr, {}});
    center.post({"tick", nullptr, {}});
    // In the first post "later" is removed before its turn and is skipped, though the delivery had
    // already begun. Only "last" is left for the second post.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "last", "last"}));
}

TEST(NotificationCenterTest, ObserversMayPostAndAddObserversDuringDelivery) {
    NotificationCenter center;
    std::vector<std::string> calls;
    center.addObserver("outer", nullptr, [&](const Notification&) {
        calls.push_back("outer");
        // An observer added during a delivery does not receive the notification being delivered,
        // so "added" does not appear.
        center.addObserver("outer", nullptr,
                           [&](const Notification&) { calls.push_back("added"); });
        // Delivered at once, inside the outer block. A non-recursive lock held while blocks run
        // would deadlock here.
        center.post({"inner", nullptr, {}});
    });
    center.addObserver("inner", nullptr, [&](const Notification&) { calls.push_back("inner"); });

    center.post({"outer", nullptr, {}});
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
}

TEST(NotificationCenterTest, RemovalReleasesTheBlockEvenWhileItRuns) {
    NotificationCenter center;
    auto state = std::make_shared<int>(0);
    std::weak_ptr<int> watch = state;
    ObserverHandle handle;
    // The block owns a copy of the pointer, and after the reset below it is the only owner, so the
    // weak pointer shows when the block is destroyed.
    handle = center.addObserver("once", nullptr, [&center, &handle, state](const Notification&) {
        center.removeObserver(handle);
        ++*state; // still alive: the delivery holds the block
    });
    state.reset();
    EXPECT_FALSE(watch.expired());

    center.post({"once", nullptr, {}});
    // Removal does not alter the handle, which still counts as valid after its registration is
    // gone.
    EXPECT_TRUE(handle.isValid());
    EXPECT_TRUE(watch.expired());
}

TEST(NotificationCenterTest, ResetRemovesEveryObserver) {
    // This centre is shared by the whole process. The blocks refer to the local counter, so the
    // reset also keeps them from outliving it.
    auto& center = NotificationCenter::defaultCenter();
    EXPECT_EQ(&center, &NotificationCenter::defaultCenter());
    int calls = 0;
    center.addObserver("a", nullptr, [&](const Notification&) { ++calls; });
    center.addObserver("", nullptr, [&](const Notification&) { ++calls; });
    center.post({"a", nullptr, {}});
    center.reset();
    center.post({"a", nullptr, {}});
    // The first post reaches both observers, by name and by the empty name; the second reaches
    // none.
    EXPECT_EQ(calls, 2);
}

TEST(NotificationCenterTest, DeliversPostsFromManyThreads) {
    NotificationCenter center;
    // Atomic because the block runs on four posting threads at once.
    std::atomic<int> calls{0};
    center.addObserver("tick", nullptr, [&](const Notification&) { ++calls; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                center.post({"tick", nullptr, {}});
                // Nothing posts this name. Adding and removing it changes the list of observers
                // while other threads deliver from it.
                auto extra = center.addObserver("other", nullptr, [](const Notification&) {});
                center.removeObserver(extra);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Four threads with 500 posts each, none lost or doubled. The joins above make the count
    // final.
    EXPECT_EQ(calls, 2000);
}
