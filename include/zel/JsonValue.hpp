#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace zel {

class JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

/// Any value of a JSON document, for the settings that hand parts of the configuration on
/// unread ("any value" maps such as analytics custom data). Integers and fractions stay apart
/// as the document wrote them.
class JsonValue {
public:
    using Storage = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, JsonArray,
                                 JsonObject>;

    JsonValue() : value_(nullptr) {}
    JsonValue(std::nullptr_t) : value_(nullptr) {}
    JsonValue(bool b) : value_(b) {}
    /// Unsigned values above the signed 64-bit range wrap: pass them as double.
    template <std::integral I>
    requires(!std::same_as<I, bool>) JsonValue(I i) : value_(static_cast<std::int64_t>(i)) {}
    JsonValue(double d) : value_(d) {}
    JsonValue(const char* s) : value_(std::string(s)) {}
    JsonValue(std::string s) : value_(std::move(s)) {}
    JsonValue(JsonArray a) : value_(std::move(a)) {}
    JsonValue(JsonObject o) : value_(std::move(o)) {}

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(value_); }
    bool isBool() const { return std::holds_alternative<bool>(value_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(value_); }
    bool isDouble() const { return std::holds_alternative<double>(value_); }
    bool isString() const { return std::holds_alternative<std::string>(value_); }
    bool isArray() const { return std::holds_alternative<JsonArray>(value_); }
    bool isObject() const { return std::holds_alternative<JsonObject>(value_); }

    /// The value when it holds a `T` (one of the Storage types), else null.
    template <class T> const T* get() const { return std::get_if<T>(&value_); }
    template <class T> T* get() { return std::get_if<T>(&value_); }

    const Storage& storage() const { return value_; }

    friend bool operator==(const JsonValue&, const JsonValue&) = default;

private:
    Storage value_;
};

} // namespace zel
