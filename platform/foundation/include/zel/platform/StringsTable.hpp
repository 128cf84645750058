#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zel::platform {

/// A strings table that cannot be read; the message is "<source>:<line>: <reason>".
class StringsTableError : public std::runtime_error {
public:
    /// `line` is 1-based; 0 when the fault is not on a line (the file cannot be read).
    StringsTableError(std::string sourceName, int line, const std::string& reason);

    const std::string& sourceName() const { return sourceName_; }
    int line() const { return line_; }

private:
    std::string sourceName_;
    int line_;
};

/// A table in the classic ".strings" format: `"key" = "value";` entries, C comments, escapes
/// (\" \\ \n \t \r \Uxxxx ...) and unquoted tokens of letters, digits and "_.-". `"key";` maps a
/// key to itself. UTF-8, or UTF-16 with a byte-order mark.
class StringsTable {
public:
    StringsTable() = default;

    /// Throws StringsTableError naming `sourceName` and the line of the first fault.
    static StringsTable parse(std::string_view text, std::string sourceName);
    /// Throws StringsTableError when the file cannot be read or is malformed.
    static StringsTable load(const std::filesystem::path& path);

    std::optional<std::string> lookup(std::string_view key) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::map<std::string, std::string, std::less<>> entries_;
};

} // namespace zel::platform
