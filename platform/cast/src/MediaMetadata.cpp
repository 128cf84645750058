/*
 * Stores metadata values by key, each as a string, an integer or a double. A setter replaces
 * whatever the key held, even a value of another type. The getters go through valueOf and return
 * none for a missing key or a type mismatch, except that number also accepts integers.
 */
#include "zel/platform/cast/MediaMetadata.hpp"

namespace zel::platform::cast {

namespace {

template <class T>
std::optional<T> valueOf(const std::map<std::string, MediaMetadata::Value, std::less<>>& values,
                         std::string_view key) {
    // The map's std::less<> comparator lets find take the string_view without building a
    // std::string.
    const auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    if (const auto* value = std::get_if<T>(&found->second))
        return *value;
    return std::nullopt;
}

} // namespace

void MediaMetadata::setString(std::string_view key, std::string value) {
    values_.insert_or_assign(std::string(key), std::move(value));
}

void MediaMetadata::setInteger(std::string_view key, std::int64_t value) {
    values_.insert_or_assign(std::string(key), value);
}

void MediaMetadata::setDouble(std::string_view key, double value) {
    values_.insert_or_assign(std::string(key), value);
}

void MediaMetadata::remove(std::string_view key) {
    if (const auto found = values_.find(key); found != values_.end())
        values_.erase(found);
}

std::optional<std::string> MediaMetadata::string(std::string_view key) const {
    return valueOf<std::string>(values_, key);
}

std::optional<std::int64_t> MediaMetadata::integer(std::string_view key) const {
    return valueOf<std::int64_t>(values_, key);
}

std::optional<double> MediaMetadata::number(std::string_view key) const {
    // A stored integer 3 reads as 3.0 here, while integer() gives none for a stored double 3.0.
    // Integers beyond 2^53 may be rounded.
    if (const auto integer = valueOf<std::int64_t>(values_, key))
        return static_cast<double>(*integer);
    return valueOf<double>(values_, key);
}

bool MediaMetadata::contains(std::string_view key) const {
    return values_.find(key) != values_.end();
}

} // namespace zel::platform::cast
