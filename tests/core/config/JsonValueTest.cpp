/*
 * Checks that toJsonValue keeps each kind of JSON value in the sample document and that toJson
 * turns the result back into an equal document.
 */
#include "zel/JsonValue.hpp"
#include "zel/core/json/JsonValueConversion.hpp"

#include <gtest/gtest.h>

using zel::JsonArray;
using zel::JsonObject;
using zel::JsonValue;

TEST(JsonValueTest, KeepsEveryKindOfADocumentAndConvertsBackUnchanged) {
    auto document = nlohmann::json::parse(
        R"({"null":null,"flag":true,"count":12,"ratio":12.5,"whole":12.0,"name":"x",
            "list":[1,"two",{"three":3}],"nested":{"empty":{}}})");
    JsonValue value = zel::toJsonValue(document);

    // get returns a pointer, so the fatal check must come before the at calls.
    const auto* object = value.get<JsonObject>();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->at("null").isNull());
    EXPECT_EQ(object->at("flag"), JsonValue(true));
    EXPECT_EQ(object->at("count"), JsonValue(12));
    EXPECT_EQ(object->at("ratio"), JsonValue(12.5));
    // Needs its own check: nlohmann compares 12 and 12.0 as equal, so the round trip below would
    // not reveal a lost kind.
    EXPECT_TRUE(object->at("whole").isDouble());
    EXPECT_EQ(object->at("name"), JsonValue("x"));
    EXPECT_EQ(object->at("list"), JsonValue(JsonArray{1, "two", JsonObject{{"three", 3}}}));
    EXPECT_EQ(object->at("nested"), JsonValue(JsonObject{{"empty", JsonObject{}}}));

    EXPECT_EQ(zel::toJson(value), document);
}

// 2^64 - 1 exceeds the signed range and becomes the nearest double, 2^64.
TEST(JsonValueTest, IntegersBeyondTheSignedRangeBecomeFractions) {
    JsonValue value = zel::toJsonValue(nlohmann::json::parse("18446744073709551615"));
    ASSERT_TRUE(value.isDouble());
    EXPECT_DOUBLE_EQ(*value.get<double>(), 18446744073709551615.0);
}
