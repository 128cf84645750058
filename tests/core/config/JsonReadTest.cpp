/*
 * Pins down which JSON values the jsonread helpers accept for a wanted type, and that they answer
 * other input with an empty result instead of converting it. Functions with the prefix "as" judge
 * one value, while those ending in "At" look up a key in an object and then read what they find.
 * Scalars and strings come back as an optional; objects and arrays of objects come back as a
 * pointer that is null on refusal. The lookups also take a null object, so they can be chained
 * without checks in between.
 */
#include "zel/core/json/JsonRead.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace zel::jsonread;

namespace {

// One row of a rule table: a JSON text and the result wanted from it, where std::nullopt means
// that the reader must refuse the value.
template <class T> struct RuleCase {
    const char* json;
    std::optional<T> expected;
};

// T cannot be deduced from a braced list of rows, so callers name it, as in expectRule<bool>. Rule
// is deduced from the argument, which means the reader passed in must not be an overloaded name.
template <class T, class Rule> void expectRule(Rule rule, const std::vector<RuleCase<T>>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The parsed value is a temporary that lasts until the comparison is done, which is enough
        // for readers that return their result by value.
        EXPECT_EQ(rule(Json::parse(c.json)), c.expected);
    }
}

} // namespace

// Numbers are judged by value and not by spelling: 1.0 reads as true like 1, and -0.0 equals 0 and
// reads as false. 2, -1 and 0.5 match neither, and the text "true" is not converted.
TEST(JsonReadTest, BooleansAreTrueFalseOrExactlyZeroAndOne) {
    expectRule<bool>(asBool, {
                                 {"true", true},
                                 {"false", false},
                                 {"1", true},
                                 {"0", false},
                                 {"1.0", true},
                                 {"0.0", false},
                                 {"-0.0", false},
                                 {"2", std::nullopt},
                                 {"-1", std::nullopt},
                                 {"0.5", std::nullopt},
                                 {"\"true\"", std::nullopt},
                                 {"\"1\"", std::nullopt},
                                 {"null", std::nullopt},
                                 {"[]", std::nullopt},
                                 {"{}", std::nullopt},
                             });
}

// A number written as a fraction or with an exponent passes if its value is whole: 1.2e1 is 12,
// but 20.000001 is refused, not rounded. At the upper limit 9223372036854775807 passes, and one
// more is refused instead of wrapping to a negative number. 1e19 is a double outside the range,
// which must be found out before a cast, since casting it would be undefined behaviour.
TEST(JsonReadTest, IntegersAreExactWholeNumbersOrBooleans) {
    expectRule<std::int64_t>(asInteger,
                             {
                                 {"12", 12},
                                 {"12.0", 12},
                                 {"1.2e1", 12},
                                 {"-3", -3},
                                 {"-0.0", 0},
                                 {"12.5", std::nullopt},
                                 {"20.000001", std::nullopt},
                                 {"true", 1},
                                 {"false", 0},
                                 {"\"12\"", std::nullopt},
                                 {"null", std::nullopt},
                                 {"[12]", std::nullopt},
                                 {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                                 {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
                                 {"9223372036854775808", std::nullopt},
                                 {"1e19", std::nullopt},
                                 {"-1e19", std::nullopt},
                             });
}

// The upper limit is above the signed range, so this rule cannot simply go through asInteger. -1
// must not wrap to a huge number, and -0.5 must not be cut to 0.
TEST(JsonReadTest, UnsignedIntegersAreNonNegativeIntegers) {
    expectRule<std::uint64_t>(
        asUnsignedInteger, {
                               {"0", 0},
                               {"3000", 3000},
                               {"3000.0", 3000},
                               {"true", 1},
                               {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
                               {"-1", std::nullopt},
                               {"-0.5", std::nullopt},
                               {"2500.5", std::nullopt},
                               {"1e20", std::nullopt},
                               {"\"800\"", std::nullopt},
                               {"null", std::nullopt},
                           });
}

// Unlike the integer rules, this one accepts a loss of precision: 18446744073709551615 has no
// exact double, and both sides of the comparison round to 2^64, so they match.
TEST(JsonReadTest, NumbersAreAnyJsonNumberOrBoolean) {
    expectRule<double>(asNumber, {
                                     {"5", 5.0},
                                     {"2.5", 2.5},
                                     {"-0.25", -0.25},
                                     {"1e3", 1000.0},
                                     {"18446744073709551615", 18446744073709551615.0},
                                     {"true", 1.0},
                                     {"false", 0.0},
                                     {"\"5\"", std::nullopt},
                                     {"null", std::nullopt},
                                     {"[5]", std::nullopt},
                                     {"{}", std::nullopt},
                                 });
    // The same rule behind a key lookup: the text "7.5" is not parsed as a number, and a null
    // member and a null object both give std::nullopt.
    auto object = Json::parse(R"({"n":7.5,"s":"7.5","z":null})");
    EXPECT_EQ(numberAt(&object, "n"), 7.5);
    EXPECT_EQ(numberAt(&object, "s"), std::nullopt);
    EXPECT_EQ(numberAt(&object, "z"), std::nullopt);
    EXPECT_EQ(numberAt(nullptr, "n"), std::nullopt);
}

// An empty string is a value of its own and must not be confused with std::nullopt.
TEST(JsonReadTest, StringsAreJsonStringsOnly) {
    expectRule<std::string>(asString, {
                                          {"\"x\"", "x"},
                                          {"\"\"", ""},
                                          {"12", std::nullopt},
                                          {"true", std::nullopt},
                                          {"null", std::nullopt},
                                          {"[\"x\"]", std::nullopt},
                                      });
}

// One element of the wrong type voids the whole collection: ["a",1] gives std::nullopt, not a list
// with just "a". An empty collection is valid and gives an empty result, and a lone string is not
// wrapped into a list.
TEST(JsonReadTest, TypedCollectionsNeedEveryElementOfTheirType) {
    using Texts = std::vector<std::string>;
    expectRule<Texts>(asStringArray, {
                                         {R"(["a","b"])", Texts{"a", "b"}},
                                         {"[]", Texts{}},
                                         {R"(["a",1])", std::nullopt},
                                         {R"(["a",null])", std::nullopt},
                                         {R"("a")", std::nullopt},
                                         {R"({"a":"b"})", std::nullopt},
                                     });

    using Members = std::map<std::string, std::string>;
    expectRule<Members>(asStringObject,
                        {
                            {R"({"a":"x","b":"y"})", Members{{"a", "x"}, {"b", "y"}}},
                            {"{}", Members{}},
                            {R"({"a":"x","b":1})", std::nullopt},
                            {R"({"a":null})", std::nullopt},
                            {R"(["x"])", std::nullopt},
                        });

    // asObjectArray returns a pointer and no optional, so these rows can only say whether it is
    // null and do not fit RuleCase.
    struct ObjectArrayCase {
        const char* json;
        bool readable;
    };
    for (const auto& c : std::vector<ObjectArrayCase>{
             {R"([{},{"a":1}])", true},
             {"[]", true},
             {R"([{},1])", false},
             {R"([{},null])", false},
             {"{}", false},
             {"null", false},
         }) {
        SCOPED_TRACE(c.json);
        // Kept in a variable, because the reader's result is a pointer and the value it was read
        // from should outlive the check.
        auto value = Json::parse(c.json);
        EXPECT_EQ(asObjectArray(value) != nullptr, c.readable);
    }
}

TEST(JsonReadTest, MembersOfNoObjectOrNullAreAbsent) {
    auto object = Json::parse(R"({"s":"text","n":null,"b":1,"i":7.0,"o":{"k":"v"},"a":[{}]})");
    EXPECT_EQ(stringAt(&object, "s"), "text");
    EXPECT_EQ(boolAt(&object, "b"), true);
    EXPECT_EQ(integerAt(&object, "i"), 7);
    EXPECT_EQ(unsignedIntegerAt(&object, "i"), 7u);
    ASSERT_NE(objectAt(&object, "o"), nullptr);
    EXPECT_EQ(stringAt(objectAt(&object, "o"), "k"), "v");
    EXPECT_NE(objectArrayAt(&object, "a"), nullptr);

    // A member that holds null looks the same as a missing key, so callers need one check for both
    // but cannot tell them apart.
    EXPECT_EQ(member(&object, "n"), nullptr);
    EXPECT_EQ(member(&object, "missing"), nullptr);
    EXPECT_EQ(stringAt(&object, "n"), std::nullopt);
    EXPECT_EQ(objectAt(&object, "s"), nullptr);
    // The missing key makes objectAt return null, and stringAt passes that on as std::nullopt.
    EXPECT_EQ(stringAt(objectAt(&object, "missing"), "k"), std::nullopt);

    // The lookup does not descend into an array, even though its only element has the key.
    auto array = Json::parse(R"([{"s":"text"}])");
    EXPECT_EQ(member(&array, "s"), nullptr);
    EXPECT_EQ(member(nullptr, "s"), nullptr);
    EXPECT_EQ(boolAt(nullptr, "b"), std::nullopt);
}
