#pragma once

// The JSON type rules every configuration reader follows. A value of another JSON type than
// the one asked for counts as absent, and so does null wherever it stands; a reader then keeps
// its default. Nothing here throws.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::jsonread {

using Json = nlohmann::json;

/// A JSON string only: a number is not a string.
std::optional<std::string> asString(const Json& value);

/// `true` or `false`, or a number whose value is exactly 0 or 1 (so 1.0 counts, 2 does not).
std::optional<bool> asBool(const Json& value);

/// A number whose value is an exact integer within 64 bits (12.0 counts, 12.5 does not);
/// `true` and `false` count as 1 and 0.
std::optional<std::int64_t> asInteger(const Json& value);

/// Any number, fractions included, as a double (integers beyond 2^53 round); `true` and `false`
/// count as 1 and 0, as they do for integers. A string is not a number.
std::optional<double> asNumber(const Json& value);

/// An integer by the rule above that is not negative (up to the unsigned 64-bit maximum).
std::optional<std::uint64_t> asUnsignedInteger(const Json& value);

/// The value itself when it is a JSON object, else null.
const Json* asObject(const Json& value);

/// The array itself when every element is an object (an empty array counts), else null.
const Json* asObjectArray(const Json& value);

/// The texts when every element is a string (an empty array counts), else none.
std::optional<std::vector<std::string>> asStringArray(const Json& value);

/// The members when every value is a string (an empty object counts), else none.
std::optional<std::map<std::string, std::string>> asStringObject(const Json& value);

// Members of an object by the same rules. `object` may be null or of another type: then every
// member is absent, which lets a reader be handed "no block" and a mistyped block alike.

/// The member's value, or null when the key is missing or holds null.
const Json* member(const Json* object, std::string_view key);

std::optional<std::string> stringAt(const Json* object, std::string_view key);
std::optional<bool> boolAt(const Json* object, std::string_view key);
std::optional<std::int64_t> integerAt(const Json* object, std::string_view key);
std::optional<std::uint64_t> unsignedIntegerAt(const Json* object, std::string_view key);
std::optional<double> numberAt(const Json* object, std::string_view key);
const Json* objectAt(const Json* object, std::string_view key);
const Json* objectArrayAt(const Json* object, std::string_view key);
std::optional<std::vector<std::string>> stringArrayAt(const Json* object, std::string_view key);
std::optional<std::map<std::string, std::string>> stringObjectAt(const Json* object,
                                                                 std::string_view key);

} // namespace zel::jsonread
