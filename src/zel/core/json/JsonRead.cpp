/*
 * Reads typed values out of parsed JSON without throwing on a mismatch. The converters test the
 * JSON type before they extract anything, because the library's get would throw on a wrong type.
 * The keyed readers all go through one member lookup and hand what it finds to the matching
 * converter, so a missing key, a null and a wrong type come out alike. Object and array readers
 * return pointers into the caller's document, which must outlive them.
 */
#include "zel/core/json/JsonRead.hpp"

#include <cmath>

namespace zel::jsonread {

namespace {

// 2^63 and 2^64 are exact in a double; the largest 64-bit integers are not.
constexpr double twoToThe63 = 9223372036854775808.0;
constexpr double twoToThe64 = 18446744073709551616.0;

// Infinity equals its own truncation, so the finite test is what rejects it; 12.5 fails because it
// truncates to 12.
bool isExactInteger(double d) {
    return std::isfinite(d) && std::trunc(d) == d;
}

} // namespace

std::optional<std::string> asString(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    return value.get<std::string>();
}

std::optional<bool> asBool(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    // The unsigned test must come before the integer test: the library's is_number_integer is also
    // true for unsigned values, and reading a huge one as signed would change its value.
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        return n <= 1 ? std::optional<bool>(n == 1) : std::nullopt;
    }
    if (value.is_number_integer()) {
        auto n = value.get<std::int64_t>();
        return n == 0 || n == 1 ? std::optional<bool>(n == 1) : std::nullopt;
    }
    if (value.is_number_float()) {
        auto d = value.get<double>();
        return d == 0.0 || d == 1.0 ? std::optional<bool>(d == 1.0) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::int64_t> asInteger(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        // A value such as 2^63 would turn negative in the cast below, so it counts as absent
        // instead.
        if (n > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        auto d = value.get<double>();
        // The bounds are checked before the cast because converting an out-of-range double to an
        // integer is undefined. They are uneven on purpose: -2^63 is a valid 64-bit integer, while
        // 2^63 is one past the largest.
        if (!isExactInteger(d) || d < -twoToThe63 || d >= twoToThe63) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<double> asNumber(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>() ? 1.0 : 0.0;
    }
    if (value.is_number()) {
        return value.get<double>();
    }
    return std::nullopt;
}

// Unsigned and floating values are handled here because asInteger would refuse those from 2^63 up.
// Booleans and signed integers are left to asInteger, so true gives 1 and -1 is turned away by the
// sign check.
std::optional<std::uint64_t> asUnsignedInteger(const Json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    if (value.is_number_float()) {
        auto d = value.get<double>();
        if (!isExactInteger(d) || d < 0 || d >= twoToThe64) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(d);
    }
    auto n = asInteger(value);
    if (!n || *n < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(*n);
}

const Json* asObject(const Json& value) {
    return value.is_object() ? &value : nullptr;
}

const Json* asObjectArray(const Json& value) {
    if (!value.is_array()) {
        return nullptr;
    }
    for (const auto& element : value) {
        // One element of another type rejects the whole array, so callers can treat each element
        // as an object without checking again.
        if (!element.is_object()) {
            return nullptr;
        }
    }
    return &value;
}

std::optional<std::vector<std::string>> asStringArray(const Json& value) {
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const auto& element : value) {
        // A partial list is never returned: ["a", 1] gives none, not ["a"].
        if (!element.is_string()) {
            return std::nullopt;
        }
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

std::optional<std::map<std::string, std::string>> asStringObject(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    std::map<std::string, std::string> members;
    for (const auto& [key, element] : value.items()) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        members.emplace(key, element.get<std::string>());
    }
    return members;
}

// Accepting a null object lets lookups be chained: the result of objectAt can be passed straight
// to another reader, and a block missing at any level ends as an absent value.
const Json* member(const Json* object, std::string_view key) {
    if (object == nullptr || !object->is_object()) {
        return nullptr;
    }
    auto it = object->find(key);
    // The end test has to come first, since the end iterator must not be dereferenced.
    if (it == object->end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

std::optional<std::string> stringAt(const Json* object, std::string_view key) {
    const Json* value = member(object, key);
    return value ? asString(*value) : std::nullopt;
}

std::optional<bool> boolAt(const Json* object, std::string_view key) {
    const Json* value = member(object, key);
    return value ? asBool(*value) : std::nullopt;
}

std::optional<std::int64_t> integerAt(const Json* object, std::string_view key) {
    const Json* value = member(object, key);
    return value ? asInteger(*value) : std::nullopt;
}

std::optional<std::uint64_t> unsignedIntegerAt(const Json* object, std::string_view key) {
    const Json* value = member(object, key);
    return value ? asUnsignedInteger(*value) : std::nullopt;
}

std::optional<double> numberAt(const Json* object, std::string_view key) {
    const Json* value = member(object, key);
    return value ? asNumber(*value) : std::nullopt;
}

const Json* objectAt(const Json* object, std::string_view key) {
    const Json* value = member(object, key);
    return value ? asObject(*value) : nullptr;
}

const Json* objectArrayAt(const Json* object, std::string_view key) {
    const Json* value = member(object, key);
    return value ? asObjectArray(*value) : nullptr;
}

std::optional<std::vector<std::string>> stringArrayAt(const Json* object, std::string_view key) {
    const Json* value = member(object, key);
    return value ? asStringArray(*value) : std::nullopt;
}

std::optional<std::map<std::string, std::string>> stringObjectAt(const Json* object,
                                                                 std::string_view key) {
    const Json* value = member(object, key);
    return value ? asStringObject(*value) : std::nullopt;
}

} // namespace zel::jsonread
