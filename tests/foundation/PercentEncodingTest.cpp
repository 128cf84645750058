#include "zel/platform/PercentEncoding.hpp"

#include <gtest/gtest.h>

using zel::platform::CharacterSet;
using zel::platform::percentDecode;
using zel::platform::percentEncode;

TEST(PercentEncodingTest, EscapesEveryByteOutsideTheSetWithUpperCaseHex) {
    const std::tuple<std::string, CharacterSet, std::string> cases[] = {
        {"a b", CharacterSet::urlQueryValueAllowed, "a%20b"},
        {"x&y/z?", CharacterSet::urlQueryValueAllowed, "x%26y/z?"},
        {"a=b+c;d", CharacterSet::urlQueryValueAllowed, "a%3Db%2Bc%3Bd"},
        {"Az09-._~", CharacterSet::urlQueryValueAllowed, "Az09-._~"},
        {"a=b&c+d:@/?#", CharacterSet::urlQueryAllowed, "a=b&c+d:@/?%23"},
        {"/p a/t:h@?", CharacterSet::urlPathAllowed, "/p%20a/t:h@%3F"},
        {"[::1]/x", CharacterSet::urlHostAllowed, "[::1]%2Fx"},
        {"a#b?c", CharacterSet::urlFragmentAllowed, "a%23b?c"},
        {"~-._", CharacterSet::alphanumerics, "%7E%2D%2E%5F"},
        {"\xC3\xA9", CharacterSet::alphanumerics, "%C3%A9"},
        {"\x7F\x01%", CharacterSet::urlQueryAllowed, "%7F%01%25"},
    };
    for (const auto& [text, set, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(percentEncode(text, set), expected);
    }
}

TEST(PercentEncodingTest, DecodesEscapesAndRefusesMalformedOnes) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"a%20b", "a b"},
        {"%c3%A9", "\xC3\xA9"},
        {"a+b", "a+b"},
        {"%2525", "%25"},
        {"", ""},
        {"%", std::nullopt},
        {"%2", std::nullopt},
        {"abc%", std::nullopt},
        {"%zz", std::nullopt},
        {"%2G", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(percentDecode(text), expected);
    }
}

TEST(PercentEncodingTest, DecodingUndoesEncodingForEveryByteAndSet) {
    std::string allBytes;
    for (int byte = 0; byte < 256; ++byte) {
        allBytes.push_back(static_cast<char>(byte));
    }
    for (auto set : {CharacterSet::urlQueryAllowed, CharacterSet::urlQueryValueAllowed,
                     CharacterSet::urlPathAllowed, CharacterSet::urlHostAllowed,
                     CharacterSet::urlFragmentAllowed, CharacterSet::alphanumerics}) {
        SCOPED_TRACE(static_cast<int>(set));
        auto encoded = percentEncode(allBytes, set);
        for (char c : encoded) {
            auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte > 0x20 && byte < 0x7F && c != ' ') << int(byte);
        }
        EXPECT_EQ(percentDecode(encoded), allBytes);
    }
}
