/*
 * Feeds a table of JSON key responses to the key set reader and checks each result at several
 * depths: whether it is a key set at all, how many entries were kept, whether one of them is
 * usable, and which key a given id leads to. An entry can be kept without being usable, so the
 * count and the usability are expected separately.
 */
#include "zel/platform/av/ClearKeySet.hpp"

#include "zel/platform/Base64.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zel::test {
namespace {

using platform::av::ClearKeySet;

ClearKeySet::Data keySetBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace

// What the key server's client hands on as a key response and what the media backend takes a
// key from are one reading of the key set.
TEST(ClearKeySet, ReadsTheSixteenByteKeysOfItsOctKeys) {
    const auto url = platform::Base64Alphabet::url;
    const auto keyId = keySetBytes(std::string(16, '\x11'));
    const std::string kid = platform::base64Encode(keyId, url);
    const std::string key = "0123456789abcdef";
    const std::string k = platform::base64Encode(key, url);
    // The parts are joined without JSON escaping, so arguments must hold no quotes or backslashes.
    const auto entry = [](const std::string& kty, const std::string& kid, const std::string& k) {
        return R"({"kty":")" + kty + R"(","kid":")" + kid + R"(","k":")" + k + "\"}";
    };
    // Takes the raw text between the brackets, which lets cases put numbers, strings or nothing
    // where entries belong.
    const auto set = [](const std::string& keys) { return R"({"keys":[)" + keys + "]}"; };
    // "AAAA" decodes to three bytes: a well-formed entry that counts, but too short to be a usable
    // key.
    const std::string otherKey = entry("oct", "AAAA", "AAAA");
    struct Case {
        std::string response;
        /// None: no key set at all.
        std::optional<std::size_t> keys;
        bool usable;
        // Can be false while `usable` is true, as when the only good key is filed under another
        // id.
        bool keyOfTheId;
    };
    // An entry counts when its type is "oct", its id decodes and its key is a string, even if that
    // key is undecodable or 15 or 32 bytes long; such keys are merely unusable. An id that does
    // not decode drops the entry, while an empty one keeps it without making it usable. Sixteen
    // 0xfb bytes in the standard alphabet begin "+/v7", and the URL alphabet has neither '+' nor
    // '/', so that entry gives 1 key and none usable.
    const std::vector<Case> cases = {
        {set(entry("oct", kid, k)), 1, true, true},
        // Padding is optional in the URL alphabet, on ids as on keys.
        {set(entry("oct", kid + "==", k + "==")), 1, true, true},
        {R"({"keys":[)" + entry("oct", kid, k) + R"(],"type":"temporary"})", 1, true, true},
        {set(otherKey + "," + entry("oct", kid, k)), 2, true, true},
        {set(entry("RSA", "AA", "AA") + "," + entry("oct", kid, k)), 1, true, true},
        {set(R"(7,"text",{"kty":"oct"},)" + entry("oct", kid, k)), 1, true, true},
        // The first key of an id decides what the id's key is.
        {set(entry("oct", kid, "AAAA") + "," + entry("oct", kid, k)), 2, true, false},
        {set(entry("oct", "AAAA", k)), 1, true, false},
        {set(""), 0, false, false},
        {set("7"), 0, false, false},
        {set(otherKey), 1, false, false},
        {set(entry("RSA", kid, k)), 0, false, false},
        {set(entry("oct", kid, platform::base64Encode(std::string(15, 'k'), url))), 1, false,
         false},
        {set(entry("oct", kid, platform::base64Encode(std::string(32, 'k'), url))), 1, false,
         false},
        {set(entry("oct", kid, "not base64!")), 1, false, false},
        {set(entry("oct", kid, platform::base64Encode(std::string(16, '\xfb')))), 1, false, false},
        {set(entry("oct", "not base64!", k)), 0, false, false},
        {set(entry("oct", "", k)), 1, false, false},
        {set(R"({"kty":"oct","k":")" + k + "\"}"), 0, false, false},
        {set(R"({"kty":"oct","kid":")" + kid + R"(","k":7})"), 0, false, false},
        {set(R"({"kty":7,"kid":")" + kid + R"(","k":")" + k + "\"}"), 0, false, false},
        {R"({"keys":{}})", std::nullopt, false, false},
        {R"({"keys":"abc"})", std::nullopt, false, false},
        {R"({"type":"temporary"})", std::nullopt, false, false},
        {"{}", std::nullopt, false, false},
        {"[]", std::nullopt, false, false},
        {"", std::nullopt, false, false},
        {key, std::nullopt, false, false},
        {R"({"ckc":"a2V5"})", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        const auto read = ClearKeySet::read(keySetBytes(c.response));
        // Has to be an ASSERT: past it, a result and an expected count are either both there or
        // both absent, which the dereferences below rely on.
        ASSERT_EQ(read.has_value(), c.keys.has_value());
        if (!read)
            continue;
        EXPECT_EQ(read->keys().size(), *c.keys);
        EXPECT_EQ(read->hasUsableKey(), c.usable);
        EXPECT_EQ(read->keyFor(keyId),
                  c.keyOfTheId ? std::optional(keySetBytes(key)) : std::nullopt);
        // An empty id finds nothing, even in the case whose entry has an empty id and a
        // sixteen-byte key.
        EXPECT_FALSE(read->keyFor({}));
    }
}

} // namespace zel::test
