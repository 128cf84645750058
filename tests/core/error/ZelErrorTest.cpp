/*
 * Pins the mapping between numeric codes and error kinds, and the way an error finds its texts in
 * a bundle's string tables. The decimal code is the key of the viewer's text, and the same key
 * with _TECHNICAL appended gives the technical line. Localized lookup tries the chosen language,
 * then English, and ends with the key itself. Resource path and language are process-wide
 * settings, so tests that change them share a fixture that puts them back. Errors are also sent
 * through std::exception_ptr and recovered.
 */
#include "zel/ZelError.hpp"
#include "zel/ZelBundle.hpp"
#include "zel/platform/LocalizedStrings.hpp"
#include "zel/platform/StringsTable.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace zel;

namespace {

// Tests that switch bundle or language derive from this, because both settings outlive the test
// that makes them.
class WithBundle : public ::testing::Test {
protected:
    // Sets both globals together, so a test does not depend on the machine's language. Passing
    // nullopt as the language removes the override.
    void use(const std::string& path, std::optional<std::string> language) {
        ZelBundle::setResourcePath(path);
        platform::LocalizedStrings::overrideLanguageCode(std::move(language));
    }
    // Runs even when an assertion ends the test early, so the next test starts from the shipped
    // resources with no language override.
    void TearDown() override {
        ZelBundle::setResourcePath(ZEL_RESOURCES_DIR);
        platform::LocalizedStrings::overrideLanguageCode(std::nullopt);
    }
};

} // namespace

TEST(ZelErrorType, RawValuesRoundTripAndUnknownCodesYieldNothing) {
    struct Case {
        std::int64_t code;
        std::optional<ZelErrorType> type;
    };
    // The unknown codes include gaps between known ones, such as 1040 and 1049 just below 1050,
    // and 1203 just past 1202. A plain range check would accept some of them; the lookup has to
    // match exact values.
    for (const auto& c :
         std::vector<Case>{{100, ZelErrorType::configLoadError},
                           {220, ZelErrorType::streamAccessConfigInputError},
                           {1004, ZelErrorType::mediaSessionAriPlayReceiverRequiresInternet},
                           {1050, ZelErrorType::mediaSessionUnknown},
                           {1202, ZelErrorType::chromeCastErrorSessionExpired},
                           {305, std::nullopt},
                           {1040, std::nullopt},
                           {1049, std::nullopt},
                           {1102, std::nullopt},
                           {1203, std::nullopt},
                           {0, std::nullopt},
                           {-100, std::nullopt}})
        EXPECT_EQ(zelErrorTypeFromRawValue(c.code), c.type) << c.code;
}

TEST(ZelErrorType, SeventyTwoKindsWithDistinctCodes) {
    // A set drops duplicates: if two kinds shared a code, it would hold 71 entries while the list
    // still had 72. Whoever adds a kind must raise both counts.
    std::set<std::int64_t> codes;
    for (auto type : allZelErrorTypes()) {
        codes.insert(rawValue(type));
        EXPECT_EQ(zelErrorTypeFromRawValue(rawValue(type)), type);
    }
    EXPECT_EQ(allZelErrorTypes().size(), 72u);
    EXPECT_EQ(codes.size(), 72u);
    EXPECT_STREQ(toString(ZelErrorType::chromecastError), "chromecastError");
}

TEST_F(WithBundle, EveryKindHasAnEnglishMessageAndTechnicalLine) {
    use(ZEL_RESOURCES_DIR, "en");
    // The shipped table must parse: a broken table would silently turn every text into its key.
    auto table = platform::StringsTable::load(ZEL_RESOURCES_DIR "/en.lproj/Localizable.strings");
    for (auto type : allZelErrorTypes()) {
        auto e = error(type);
        // For configLoadError the keys are "100" and "100_TECHNICAL".
        auto key = std::to_string(rawValue(type));
        EXPECT_EQ(e.type(), type);
        EXPECT_EQ(e.code(), rawValue(type));
        // Without an override the internal code is the same as the public one.
        EXPECT_EQ(e.internalCode(), e.code());
        // A missing entry makes the error fall back to its key, for instance "100", while the
        // table side becomes "<missing>". The two differ, so the gap cannot pass unnoticed.
        EXPECT_EQ(e.localizedDescription(), table.lookup(key).value_or("<missing>")) << key;
        EXPECT_EQ(e.technicalDescription(), table.lookup(key + "_TECHNICAL")) << key;
        EXPECT_NE(e.localizedDescription(), key);
        EXPECT_FALSE(e.action().has_value());
    }
}

TEST_F(WithBundle, EveryInterfaceKeyHasAnEnglishText) {
    // A key without a text reaches the viewer as the key itself.
    auto table = platform::StringsTable::load(ZEL_RESOURCES_DIR "/en.lproj/Localizable.strings");
    for (const char* key : {"ACTION_RETRY",
                            "Zel_ERROR_TITLE",
                            "Zel_INFO_TITLE",
                            "SEEK_SECONDS",
                            "EXTERNAL_PLAYBACK_CASTS_TO",
                            "PLAYER_MESSAGE_STREAM_ENDED",
                            "PLAYER_MESSAGE_STREAM_STARTS_SOON",
                            "PLAYER_MESSAGE_ALTERNATIVE_AUDIO_TRACKS",
                            "PLAYER_MESSAGE_CANCEL",
                            "PLAYER_MESSAGE_WATCH_AGAIN",
                            "PLAYER_MESSAGE_NEXT_ITEM",
                            "PLAYER_MESSAGE_NEXT_ITEM_IN",
                            "PLAYER_MESSAGE_RELATED_VIDEOS",
                            "PLAYER_MESSAGE_FEATURE_PROMOTION",
                            "PLAYER_MESSAGE_FEATURE_ACCESS_DENIED",
                            "CHROMECAST_AVAILABLE_DEVICES",
                            "CHROMECAST_CASTS_ON",
                            "CHROMECAST_CLOSE_CONNECTION",
                            "CHROMECAST_CONNECTING_DEVICE",
                            "CHROMECAST_NOT_CONNECTED",
                            "CHROMECAST_NO_MEDIA_SELECTED",
                            "CHROMECAST_STOP_CASTING"}) {
        auto text = table.lookup(key);
        // Rejects three cases: no entry, an empty text, and a text equal to its key, which
        // localized lookup treats as no translation.
        EXPECT_TRUE(text && !text->empty() && *text != key) << key;
    }
}

TEST_F(WithBundle, OverridesReplaceOnlyTheFieldsGiven) {
    // The small test bundle keeps the expected texts independent of the wording in the shipped
    // table.
    use(ZEL_TEST_DATA_DIR "/bundle", "en");
    // The number given replaces the internal code only: code() stays 500, taken from the kind, and
    // the technical line still comes from the table.
    auto e = errorWith(ZelErrorType::heartbeatInitError, "Text", 42);
    EXPECT_EQ(e.code(), 500);
    EXPECT_EQ(e.internalCode(), 42);
    EXPECT_EQ(e.localizedDescription(), "Text");
    EXPECT_EQ(e.technicalDescription(), "heartbeat technical");

    int calls = 0;
    // An argument of nullopt keeps the default, so the description is read from the table while
    // the technical line and the action are replaced.
    auto withAction = errorWith(ZelErrorType::configLoadError, std::nullopt, std::nullopt, "tech",
                                ZelErrorAction{"Retry", [&] { ++calls; }});
    EXPECT_EQ(withAction.localizedDescription(), "Configuration failed");
    EXPECT_EQ(withAction.technicalDescription(), "tech");
    // Copies carry the action along. Its closure holds calls by reference, so running it through
    // the copy raises this test's own counter.
    auto copy = withAction;
    copy.action()->action();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(copy.action()->title, "Retry");
}

TEST_F(WithBundle, ErrorWithoutTextsShowsItsKeys) {
    use(ZEL_TEST_DATA_DIR "/bundle", "en");
    // The test bundle has no texts for code 1050, so both lines show the keys they were looked up
    // by.
    auto e = error(ZelErrorType::mediaSessionUnknown);
    EXPECT_EQ(e.localizedDescription(), "1050");
    EXPECT_EQ(e.technicalDescription(), "1050_TECHNICAL");
}

TEST_F(WithBundle, LookupFallsBackToEnglishThenToTheKey) {
    struct Case {
        std::optional<std::string> language;
        std::string key;
        std::string expected;
    };
    for (const auto& c : std::vector<Case>{
             {"de", "GREETING", "Hallo"},
             {"fr", "GREETING", "Hello"},          // no French table
             {std::nullopt, "GREETING", "Hello"},  // no language at all: English
             {"de", "SAME_IN_DE", "English text"}, // maps to itself: falls through
             {"de", "ABSENT", "ABSENT"},
         }) {
        // The language is set anew for each row, since the lookup reads the process-wide override
        // and not an argument.
        use(ZEL_TEST_DATA_DIR "/bundle", c.language);
        EXPECT_EQ(localized(c.key), c.expected) << c.key << " in " << c.language.value_or("-");
    }
    // composeString() looks in the named language alone. An unknown "xx" therefore gives the key,
    // where localized() under "fr" went on to English and gave "Hello".
    EXPECT_EQ(composeString("GREETING", "de"), "Hallo");
    EXPECT_EQ(composeString("GREETING", "xx"), "GREETING");
}

TEST_F(WithBundle, UnreadableTableYieldsTheKey) {
    // A table that cannot be parsed behaves like one without entries: the caller gets the key and
    // no exception.
    use(ZEL_TEST_DATA_DIR "/strings/malformed", "en");
    EXPECT_EQ(composeString("anything", "en"), "anything");
}

TEST(ZelError, TravelsThroughExceptionPointers) {
    auto e = std::make_exception_ptr(error(ZelErrorType::chromecastErrorCreateSession));
    auto back = asZelError(e);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->code(), 1201);
    // Another exception type and a null pointer both give an empty result, so callers can pass
    // whatever they caught without checking it first.
    EXPECT_FALSE(asZelError(std::make_exception_ptr(std::runtime_error("x"))));
    EXPECT_FALSE(asZelError(nullptr));
}
