#include "zel/testing/media/MediaCache.hpp"

#include <fstream>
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
    std::ofstream(own / "ready") << "ok\n";
    std::error_code error;
    fs::rename(own, cache, error);
    if (error)
        fs::remove_all(own);
    return cache;
}

} // namespace zel::test
