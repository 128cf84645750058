/*
 * Checks how credentials are kept out of printed text at three levels: judging a key by its name,
 * printing a JSON object, and cleaning text that is already composed. In each case the key stays
 * readable and its value gives way to a fixed marker.
 */
#include "zel/core/error/ZelSecretRedaction.hpp"

#include <gtest/gtest.h>

using namespace zel;

TEST(ZelSecretRedactionTest, SecretKeysByNameInAnyCase) {
    // A secret word counts inside a longer name and in any case, as in "userPassword". Shorter
    // fragments do not: "author" and "auth" stop short of "authorization", and "tok" short of
    // "token".
    const std::pair<const char*, bool> cases[] = {
        {"authorization", true}, {"Authorization", true}, {"accessToken", true}, {"TOKEN", true},
        {"client_secret", true}, {"userPassword", true},  {"streamUrl", false},  {"author", false},
        {"auth", false},         {"tok", false},
    };
    for (const auto& [key, secret] : cases)
        EXPECT_EQ(isSecretKey(key), secret) << key;
}

TEST(ZelSecretRedactionTest, InputDataKeepsKeysAndPlainValuesAndHidesSecretOnes) {
    JsonObject nested{{"password", "hunter2"}, {"user", "ann"}};
    // Output is in key order, not insertion order. The plain key "login" is descended into, so
    // only its password is hidden, whereas "refreshToken" is itself secret and its whole object is
    // replaced.
    JsonObject data{{"authorization", "Bearer abc"},
                    {"streamAccessUrl", "https://access.example/v1"},
                    {"retries", 3},
                    {"ratio", 0.5},
                    {"live", true},
                    {"none", nullptr},
                    {"login", nested},
                    {"ids", JsonArray{1, "two"}},
                    {"refreshToken", JsonObject{{"value", "x"}}}};
    EXPECT_EQ(describeInputData(data),
              R"(["authorization": "<redacted>", "ids": [1, "two"], "live": true, )"
              R"("login": ["password": "<redacted>", "user": "ann"], "none": null, "ratio": 0.5, )"
              R"("refreshToken": "<redacted>", "retries": 3, )"
              R"("streamAccessUrl": "https://access.example/v1"])");
    EXPECT_EQ(describeInputData({}), "[:]");
}

TEST(ZelSecretRedactionTest, TextRedactionCoversQuotedKeysAndQueryKeys) {
    // The value goes as a whole, whether a string with escaped quotes, a number or a nested
    // object; a query value ends at the next "&". A secret word that is itself a value, or has no
    // value after it, stays. An unterminated string is hidden to its end and gets a closing quote.
    const std::pair<const char*, const char*> cases[] = {
        {R"(["authorization": "Bearer \"x\", y", "id": 1])",
         R"(["authorization": "<redacted>", "id": 1])"},
        {R"({"session_token":{"a":[1,2]},"ok":true})",
         R"({"session_token":"<redacted>","ok":true})"},
        {R"(["secret": 42, "name": "secret"])", R"(["secret": "<redacted>", "name": "secret"])"},
        {"GET https://h/p?id=1&token=abc&x=2 failed",
         "GET https://h/p?id=1&token=<redacted>&x=2 failed"},
        {"password=pw", "password=<redacted>"},
        {"no secrets: tokens are mentioned", "no secrets: tokens are mentioned"},
        {R"("token")", R"("token")"},
        {R"(unterminated "token": "abc)", R"(unterminated "token": "<redacted>")"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(redactSecrets(text), expected) << text;
}
