/*
 * Checks how texts are looked up by key in per-language string tables and how the language is
 * chosen. A lookup tries the current language, then English, and finally returns the key itself.
 * The language comes from a process-wide override or, without one, from the locale variables, so
 * the fixture clears the override after each test and a guard object restores the variables.
 */
#include "zel/platform/LocalizedStrings.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using zel::platform::LocalizedStrings;
using zel::platform::StringsTableError;

namespace {

// The macro has to be a string literal, since it is joined with the suffix at compile time.
const std::filesystem::path stringsDir = ZEL_TEST_DATA_DIR "/strings";

class LocalizedStringsTest : public testing::Test {
protected:
    void TearDown() override { LocalizedStrings::overrideLanguageCode(std::nullopt); }
};

// Restores the locale variables a test changes.
class LocaleEnvironment {
public:
    // Values are copied, as later changes may invalidate what getenv returned. nullopt records a
    // variable that was not set, so the destructor can unset it again.
    LocaleEnvironment() {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~LocaleEnvironment() {
        for (const auto& [name, value] : saved_) {
            set(name, value);
        }
    }
    // Keeps an empty value apart from no value at all; the cases below rely on both.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    static constexpr const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

} // namespace

TEST_F(LocalizedStringsTest, FallsBackToEnglishThenToTheKey) {
    LocalizedStrings strings(stringsDir / "localized");
    LocalizedStrings::overrideLanguageCode("de");
    EXPECT_EQ(strings.localized("play"), "Abspielen");
    EXPECT_EQ(strings.localized("pause"), "Pause");
    // The German lookup ends at the English text for this key, and the next key, found in neither
    // table, comes back unchanged.
    EXPECT_EQ(strings.localized("cast.title"), "Cast to device");
    EXPECT_EQ(strings.localized("absent.key"), "absent.key");

    LocalizedStrings::overrideLanguageCode("fr");
    EXPECT_EQ(strings.localized("play"), "Play");
    EXPECT_EQ(strings.localized("absent.key"), "absent.key");

    LocalizedStrings::overrideLanguageCode("en");
    EXPECT_EQ(strings.localized("play"), "Play");

    // A folder that does not exist is no error; every lookup then ends at the key.
    LocalizedStrings noTables(stringsDir / "nowhere");
    EXPECT_EQ(noTables.localized("play"), "play");
}

TEST_F(LocalizedStringsTest, ReportsAMalformedTableWhenItsLanguageIsAskedFor) {
    LocalizedStrings strings(stringsDir / "malformed");
    LocalizedStrings::overrideLanguageCode("en");
    EXPECT_EQ(strings.localized("play"), "Play");

    // The constructor and the English lookup have passed by now, so the broken German table is
    // read only once a lookup needs it. It throws instead of falling back to English.
    LocalizedStrings::overrideLanguageCode("de");
    try {
        strings.localized("play");
        // Without this the test would pass if nothing were thrown.
        ADD_FAILURE() << "read a malformed table";
    } catch (const StringsTableError& error) {
        EXPECT_EQ(std::string(error.what()),
                  (stringsDir / "malformed/de.lproj/Localizable.strings").string() +
                      ":3: expected ';'");
    }
}

TEST_F(LocalizedStringsTest, ReadsEachTableOnce) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    auto dir =
        std::filesystem::path(testing::TempDir()) / ("zel-strings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "en.lproj");
    auto file = dir / "en.lproj" / "Player.strings";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // lookup reads it.
    std::ofstream(file) << "\"title\" = \"First\";";

    LocalizedStrings strings(dir, "Player");
    LocalizedStrings::overrideLanguageCode("en");
    EXPECT_EQ(strings.localized("title"), "First");
    std::ofstream(file) << "\"title\" = \"Second\";";
    // The file now says "Second", but this object keeps the table it has read. The new object
    // below reads the file afresh, so the cache belongs to the object.
    EXPECT_EQ(strings.localized("title"), "First");
    EXPECT_EQ(LocalizedStrings(dir, "Player").localized("title"), "Second");

    std::filesystem::remove_all(dir);
}

TEST_F(LocalizedStringsTest, TakesTheLanguageFromTheEnvironment) {
    LocaleEnvironment environment;
    struct Case {
        std::optional<std::string> lcAll, lcMessages, lang;
        std::string expected;
    };
    // The first non-empty variable decides, in the order LC_ALL, LC_MESSAGES, LANG. C and POSIX
    // count as a choice of English and do not pass on to the next one. Region, encoding and
    // modifier are cut off and the rest is lowercased: "pt_BR@euro" gives "pt". Text that is no
    // language code, such as "../x", gives "en".
    const Case cases[] = {
        {std::nullopt, std::nullopt, "de_DE.UTF-8", "de"},
        {"fr_FR.UTF-8", "it_IT", "de_DE.UTF-8", "fr"},
        {"", "it_IT", "de_DE", "it"},
        {std::nullopt, std::nullopt, "pt_BR@euro", "pt"},
        {std::nullopt, std::nullopt, "ES", "es"},
        {"C", std::nullopt, "de_DE.UTF-8", "en"},
        {std::nullopt, "POSIX", "de_DE", "en"},
        {std::nullopt, std::nullopt, "C.UTF-8", "en"},
        {std::nullopt, std::nullopt, "", "en"},
        {std::nullopt, std::nullopt, std::nullopt, "en"},
        {std::nullopt, std::nullopt, "../x", "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lcAll.value_or("-") + " " + c.lcMessages.value_or("-") + " " +
                     c.lang.value_or("-"));
        LocaleEnvironment::set("LC_ALL", c.lcAll);
        LocaleEnvironment::set("LC_MESSAGES", c.lcMessages);
        LocaleEnvironment::set("LANG", c.lang);
        EXPECT_EQ(LocalizedStrings::currentLanguageCode(), c.expected);
    }

    // The override wins over the environment, and clearing it brings the environment's language
    // back.
    LocaleEnvironment::set("LANG", "de_DE.UTF-8");
    LocalizedStrings::overrideLanguageCode("sv");
    EXPECT_EQ(LocalizedStrings::currentLanguageCode(), "sv");
    LocalizedStrings::overrideLanguageCode(std::nullopt);
    EXPECT_EQ(LocalizedStrings::currentLanguageCode(), "de");
}
