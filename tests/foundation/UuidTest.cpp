/*
 * Checks random UUIDs and their text form: random() must give version 4 values that stay distinct
 * when four threads draw at once. parse() must read back what uuidString() prints, accept either
 * letter case and refuse near misses.
 */
#include "zel/platform/Uuid.hpp"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unordered_set>

using zel::platform::Uuid;

TEST(UuidTest, RandomIdentifiersAreVersionFourInUpperCaseText) {
    for (int i = 0; i < 200; ++i) {
        auto uuid = Uuid::random();
        auto text = uuid.uuidString();
        SCOPED_TRACE(text);
        // Fatal, because the fixed indexes below would read past a shorter text.
        ASSERT_EQ(text.size(), 36u);
        for (std::size_t j = 0; j < text.size(); ++j) {
            if (j == 8 || j == 13 || j == 18 || j == 23) {
                EXPECT_EQ(text[j], '-');
            } else {
                EXPECT_TRUE((text[j] >= '0' && text[j] <= '9') ||
                            (text[j] >= 'A' && text[j] <= 'F'));
            }
        }
        EXPECT_EQ(text[14], '4');
        // The top two bits of byte 8 are 10, so its first hex digit is 8 to B; it sits at 19,
        // after 16 digits and three hyphens.
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
        EXPECT_EQ(uuid.bytes()[8] >> 6, 2);
    }
}

TEST(UuidTest, RandomIdentifiersDifferAcrossThreads) {
    std::mutex mutex;
    std::unordered_set<Uuid> seen;
    std::vector<std::thread> threads;
    constexpr int perThread = 2000;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            std::vector<Uuid> made;
            for (int i = 0; i < perThread; ++i) {
                made.push_back(Uuid::random());
            }
            // Locked only to merge, so the random() calls themselves can overlap.
            std::lock_guard lock(mutex);
            seen.insert(made.begin(), made.end());
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(seen.size(), 4u * perThread);
}

TEST(UuidTest, ParsesTheTextItPrintsInEitherCase) {
    auto uuid = Uuid::random();
    EXPECT_EQ(Uuid::parse(uuid.uuidString()), uuid);

    // The version digit here is 8, so parse() must not insist on version 4.
    auto parsed = Uuid::parse("0123abcd-4567-89ef-aBcD-0123456789ef");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->uuidString(), "0123ABCD-4567-89EF-ABCD-0123456789EF");
    EXPECT_EQ(parsed->bytes()[0], 0x01);
    EXPECT_EQ(parsed->bytes()[15], 0xEF);
}

TEST(UuidTest, RejectsMalformedText) {
    // Length alone cannot reject them all: the fourth loses a hyphen but gains a digit, staying at
    // 36.
    const std::string texts[] = {
        "",
        "0123ABCD-4567-89EF-ABCD-0123456789E",
        "0123ABCD-4567-89EF-ABCD-0123456789EF0",
        "0123ABCD4567-89EF-ABCD-0123456789EF0",
        "0123ABC-D4567-89EF-ABCD-0123456789EF",
        "0123ABCG-4567-89EF-ABCD-0123456789EF",
        "{0123ABCD-4567-89EF-ABCD-0123456789EF}",
        "0123ABCD 4567 89EF ABCD 0123456789EF",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Uuid::parse(text).has_value());
    }
}
