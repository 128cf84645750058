#include "zel/platform/StringsTable.hpp"

#include <gtest/gtest.h>

using zel::platform::StringsTable;
using zel::platform::StringsTableError;

TEST(StringsTableTest, ReadsEntriesEscapesCommentsAndUnquotedTokens) {
    auto table = StringsTable::parse(R"(/* A block comment
   over two lines, with "quotes" = "and" ; inside */
"greeting" = "Hello, \"world\" \\o/";   // a line comment
"controls" = "one\ntwo\tthree\rfour";
"unicode" = "caf\U00e9 \u20AC \UD83D\UDE00";
unquoted_key.name-1 = value_1.x-y;
  "spaced"
     =
  "value"  ;
"self";
"dup" = "first"; "dup" = "second";
"slashes" = "a // not a comment /* nor this */";
"other-escape" = "\q\'";
"empty" = "";
"multi
line" = "text";
"ü" = "umlaut";)",
                                     "inline.strings");

    const std::pair<std::string, std::string> expected[] = {
        {"greeting", "Hello, \"world\" \\o/"},
        {"controls", "one\ntwo\tthree\rfour"},
        {"unicode", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"unquoted_key.name-1", "value_1.x-y"},
        {"spaced", "value"},
        {"self", "self"},
        {"dup", "second"},
        {"slashes", "a // not a comment /* nor this */"},
        {"other-escape", "q'"},
        {"empty", ""},
        {"multi\nline", "text"},
        {"\xC3\xBC", "umlaut"},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(table.lookup(key), value);
    }
    EXPECT_EQ(table.size(), std::size(expected));
    EXPECT_EQ(table.lookup("missing"), std::nullopt);
}

TEST(StringsTableTest, AcceptsByteOrderMarksAndEmptyTables) {
    EXPECT_EQ(StringsTable::parse("\xEF\xBB\xBF\"k\" = \"v\";", "bom").lookup("k"), "v");

    // `"k" = "é😀";` in UTF-16, little- and big-endian.
    std::u16string text = u"\"k\" = \"\u00E9\U0001F600\";";
    std::string little("\xFF\xFE", 2), big("\xFE\xFF", 2);
    for (char16_t unit : text) {
        little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    }
    EXPECT_EQ(StringsTable::parse(little, "le").lookup("k"), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(StringsTable::parse(big, "be").lookup("k"), "\xC3\xA9\xF0\x9F\x98\x80");

    EXPECT_EQ(StringsTable::parse("", "empty").size(), 0u);
    EXPECT_EQ(StringsTable::parse("  /* only */ // comments\n", "comments").size(), 0u);
}

TEST(StringsTableTest, NamesTheSourceAndLineOfTheFirstFault) {
    const std::tuple<std::string, int, std::string> cases[] = {
        {"\"a\" = \"b\"\n\"c\" = \"d\";", 1, "expected ';'"},
        {"\"a\" = \"b\";\n\n\"c\" = \"d\"", 3, "expected ';'"},
        {"\"a\" \"b\";", 1, "expected '='"},
        {"\n\n\"a\" = ;", 3, "expected a value"},
        {"\"a\" =", 1, "expected a value at end of file"},
        {"\"a\" = \"b\";\n= \"c\";", 2, "expected a key"},
        {"\"a\" = \"b\";\n\"c\" = \"multi\nline", 2, "unterminated string"},
        {"\"a\" = \"b\";\n/* open\n\n", 2, "unterminated comment"},
        {"\"a\" = \"\\U12G4\";", 1, "invalid unicode escape"},
        {"\"a\" = \"\\U12\";", 1, "invalid unicode escape"},
        {"\"a\" = \"\\UD83D\";", 1, "unpaired surrogate in unicode escape"},
        {"\"a\" = \"\\UDE00\";", 1, "unpaired surrogate in unicode escape"},
        {"\"a\" = b c;", 1, "expected ';'"},
        {"\"a\" = \"b\";;", 1, "expected a key"},
    };
    for (const auto& [text, line, reason] : cases) {
        SCOPED_TRACE(text);
        try {
            StringsTable::parse(text, "res/en.lproj/Localizable.strings");
            ADD_FAILURE() << "parsed a malformed table";
        } catch (const StringsTableError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "res/en.lproj/Localizable.strings:" + std::to_string(line) + ": " + reason);
            EXPECT_EQ(error.line(), line);
            EXPECT_EQ(error.sourceName(), "res/en.lproj/Localizable.strings");
        }
    }
}

TEST(StringsTableTest, LoadsFilesAndNamesThemInErrors) {
    const std::string dir = ZEL_TEST_DATA_DIR "/strings/";
    auto table = StringsTable::load(dir + "localized/en.lproj/Localizable.strings");
    EXPECT_EQ(table.lookup("play"), "Play");
    EXPECT_EQ(table.size(), 3u);

    auto malformed = dir + "malformed/de.lproj/Localizable.strings";
    try {
        StringsTable::load(malformed);
        ADD_FAILURE() << "loaded a malformed table";
    } catch (const StringsTableError& error) {
        EXPECT_EQ(std::string(error.what()), malformed + ":3: expected ';'");
    }

    auto missing = dir + "missing/en.lproj/Localizable.strings";
    try {
        StringsTable::load(missing);
        ADD_FAILURE() << "loaded a missing table";
    } catch (const StringsTableError& error) {
        EXPECT_EQ(std::string(error.what()), missing + ": cannot read the file");
        EXPECT_EQ(error.line(), 0);
    }
}
