/*
 * Checks how texts from a configuration replace built-in ones, for errors and for interface
 * labels. Errors are looked up by a key made from "error" and their internal code, and come back
 * as a changed copy. Interface texts are first translated from a localization key to a custom key;
 * if no custom message exists, the localization function supplies the text. That function can be
 * passed in, which lets most tests run on a fake, while the last test uses the component's own
 * table.
 */
#include "zel/config/ZelCustomMessageProvider.hpp"
#include "zel/ZelBundle.hpp"

#include <gtest/gtest.h>

using zel::ZelCustomMessageProvider;
using zel::ZelError;
using zel::ZelErrorType;

namespace {

// The prefix makes a text that came from the fallback distinguishable from both the bare key and a
// custom message.
std::string fakeLocalized(std::string_view key) {
    return "localized:" + std::string(key);
}

} // namespace

TEST(ZelCustomMessageProviderTest, ErrorsAreKeyedByTheirInternalCode) {
    int retries = 0;
    const ZelError original(ZelErrorType::mediaSessionNoLongerPlayable, 1001, "own text",
                            "technical", zel::ZelErrorAction{"Retry", [&] { ++retries; }});
    // Has the same type as the error above and so the same code() of 1001, but an internal code of
    // 77.
    const ZelError serviceCoded(ZelErrorType::mediaSessionNoLongerPlayable, 77, "service text",
                                "technical");

    ZelCustomMessageProvider provider;
    // The second key has a leading zero and must not match internal code 77, whose key is
    // "error77".
    provider.customMessages = {{{"error1001", "custom 1001"}, {"error077", "leading zero"}}};

    auto rewritten = provider.injectCustomMessage(original);
    EXPECT_EQ(rewritten.localizedDescription(), "custom 1001");
    EXPECT_EQ(rewritten.type(), ZelErrorType::mediaSessionNoLongerPlayable);
    EXPECT_EQ(rewritten.code(), 1001);
    EXPECT_EQ(rewritten.internalCode(), 1001);
    EXPECT_EQ(rewritten.technicalDescription(), "technical");
    ASSERT_TRUE(rewritten.action());
    EXPECT_EQ(rewritten.action()->title, "Retry");
    // The copy has to carry a working action; running it once raises the counter captured by
    // reference from 0 to 1.
    rewritten.action()->action();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(original.localizedDescription(), "own text");

    // The lookup ignores code(): although that is 1001 and "error1001" exists, the internal code
    // 77 finds no message and the error keeps its own text.
    auto keptOwn = provider.injectCustomMessage(serviceCoded);
    EXPECT_EQ(keptOwn.localizedDescription(), "service text");
    EXPECT_EQ(keptOwn.code(), 1001);
    EXPECT_EQ(keptOwn.internalCode(), 77);

    ZelCustomMessageProvider none;
    EXPECT_EQ(none.injectCustomMessage(original).localizedDescription(), "own text");
}

TEST(ZelCustomMessageProviderTest, InterfaceTextsByCustomKey) {
    struct Case {
        const char* localizationKey;
        const char* customKey;
    };
    // Matching is exact. PLAYER_MESSAGE_NEXT_ITEM_IN does not inherit the key of
    // PLAYER_MESSAGE_NEXT_ITEM, and the lower-case spelling of a known key is not recognised.
    const std::vector<Case> table = {
        {"PLAYER_MESSAGE_STREAM_ENDED", "streamEnded"},
        {"PLAYER_MESSAGE_STREAM_STARTS_SOON", "streamSoon"},
        {"PLAYER_MESSAGE_ALTERNATIVE_AUDIO_TRACKS", "multiAudio"},
        {"PLAYER_MESSAGE_CANCEL", "cancel"},
        {"PLAYER_MESSAGE_WATCH_AGAIN", "replay"},
        {"PLAYER_MESSAGE_NEXT_ITEM", "nextVideo"},
        {"PLAYER_MESSAGE_RELATED_VIDEOS", "recommended"},
        {"PLAYER_MESSAGE_FEATURE_PROMOTION", "premiumQualityLabel"},
        {"PLAYER_MESSAGE_NEXT_ITEM_IN", ""},
        {"player_message_cancel", ""},
        {"ACTION_RETRY", ""},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.localizationKey);
        EXPECT_EQ(ZelCustomMessageProvider::customKey(c.localizationKey), c.customKey);

        ZelCustomMessageProvider withOwnKey;
        withOwnKey.customMessages = {{{c.customKey, "custom"}}};
        EXPECT_EQ(withOwnKey.injectCustomMessage(c.localizationKey, fakeLocalized), "custom");

        // With no messages set, each row must fall through to the localization function, called
        // with the original key and not the custom one.
        ZelCustomMessageProvider without;
        EXPECT_EQ(without.injectCustomMessage(c.localizationKey, fakeLocalized),
                  fakeLocalized(c.localizationKey));
    }

    ZelCustomMessageProvider nextVideoOnly;
    nextVideoOnly.customMessages = {{{"nextVideo", "Up next"}, {"error100", "x"}}};
    EXPECT_EQ(nextVideoOnly.injectCustomMessage("PLAYER_MESSAGE_NEXT_ITEM", fakeLocalized),
              "Up next");
    EXPECT_EQ(nextVideoOnly.injectCustomMessage("PLAYER_MESSAGE_NEXT_ITEM_IN", fakeLocalized),
              "localized:PLAYER_MESSAGE_NEXT_ITEM_IN");
    EXPECT_EQ(nextVideoOnly.injectCustomMessage("PLAYER_MESSAGE_CANCEL", fakeLocalized),
              "localized:PLAYER_MESSAGE_CANCEL");
}

TEST(ZelCustomMessageProviderTest, FallsBackToTheComponentsStringsTable) {
    ZelCustomMessageProvider provider;
    EXPECT_EQ(provider.injectCustomMessage("PLAYER_MESSAGE_NEXT_ITEM_IN"),
              zel::localized("PLAYER_MESSAGE_NEXT_ITEM_IN"));
    // Texts without a custom key of their own share one lookup key, so a message stored under it
    // serves them all. A mapped text such as PLAYER_MESSAGE_WATCH_AGAIN does not use it and still
    // falls back to the table.
    provider.customMessages = {{{"", "fallback"}}};
    EXPECT_EQ(provider.injectCustomMessage("PLAYER_MESSAGE_NEXT_ITEM_IN"), "fallback");
    EXPECT_EQ(provider.injectCustomMessage("PLAYER_MESSAGE_WATCH_AGAIN"),
              zel::localized("PLAYER_MESSAGE_WATCH_AGAIN"));
}
