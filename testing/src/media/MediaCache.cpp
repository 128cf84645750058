/*
 * Makes a folder of test media once and shares it between processes through the temporary
 * directory. Each process generates into a folder of its own and then renames it to the shared
 * name, so others do not see a half-made one there.
 */
#include "zel/testing/media/MediaCache.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace zel::test {

namespace fs = std::filesystem;

fs::path cachedFolder(const std::string& name,
                      const std::function<void(const fs::path&)>& generate) {
    const fs::path cache = fs::temp_directory_path() / name;
    if (fs::exists(cache / "ready"))
        return cache;
    const fs::path own = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    fs::remove_all(own);
    generate(own);
    // Written after generate has returned: a folder with this marker is complete.
    std::ofstream(own / "ready") << "ok\n";
    std::error_code error;
    // The rename fails when another process has filled the shared name first; that folder is then
    // used and this one dropped.
    fs::rename(own, cache, error);
    if (error)
        fs::remove_all(own);
    return cache;
}

void runMediaCommand(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("test media: command failed: " + command);
}

} // namespace zel::test
