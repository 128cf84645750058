/*
 * Walks the colon-separated entries of PATH in order and stops at the first that holds an entry of
 * that name the process may execute.
 */
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zel::test {

/// Whether `program` is an executable in a folder of PATH.
inline bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (true) {
        const auto end = folders.find(':', start);
        // Without a further colon the length is npos, which takes the rest.
        const auto folder = folders.substr(start, end == std::string::npos ? end : end - start);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

} // namespace zel::test
