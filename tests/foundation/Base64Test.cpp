/*
 * Checks Base64 encoding and decoding against fixed pairs in the standard and URL alphabets, then
 * feeds the decoder text it must refuse.
 */
#include "zel/platform/Base64.hpp"

#include <gtest/gtest.h>

using namespace zel::platform;

namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

} // namespace

TEST(Base64Test, EncodesAndDecodesBothAlphabets) {
    struct Case {
        std::string plain;
        std::string standard;
        std::string url;
    };
    // The last row yields the sextets 62, 63, 62, 63, exactly the values at which the alphabets
    // differ.
    const std::vector<Case> cases = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"\xfb\xff\xbf", "+/+/", "-_-_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.standard);
        EXPECT_EQ(base64Encode(c.plain), c.standard);
        EXPECT_EQ(base64Encode(c.plain, Base64Alphabet::url), c.url);
        EXPECT_EQ(base64Decode(c.standard), bytes(c.plain));
        EXPECT_EQ(base64Decode(c.url, Base64Alphabet::url), bytes(c.plain));
    }
    // The URL alphabet writes no padding but accepts it when complete.
    EXPECT_EQ(base64Decode("Zg==", Base64Alphabet::url), bytes("f"));
}

TEST(Base64Test, DecodingIsStrict) {
    // In "Zh==" and "Zm9=" the last character has bits set beyond the final byte, so they are
    // refused though their length is right.
    for (const char* text :
         {"Zg", "Zg=", "Z===", "Zm9v\n", " Zm9v", "Zm9v!", "-_-_", "Zh==", "Zm9=", "Zg==Zg=="}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(base64Decode(text));
    }
    for (const char* text : {"+/+/", "Z", "Zh", "Zg=", "Zg==="}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(base64Decode(text, Base64Alphabet::url));
    }
}
