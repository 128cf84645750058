// Feeds arbitrary bytes to the reader of ".strings" tables (UTF-8 or UTF-16 with a byte-order
// mark): it yields a table or a StringsTableError naming a line, and never crashes.
#include "zel/platform/StringsTable.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto table = zel::platform::StringsTable::parse(text, "fuzz.strings");
        table.lookup("key");
    } catch (const zel::platform::StringsTableError& error) {
        if (error.line() < 0)
            std::abort();
    }
    return 0;
}
