#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace zel::test {

/// "<temporary folder>/<name>", made once by `generate` and shared by the test processes:
/// each process that finds no finished copy builds its own under a private name and renames
/// it into place, and the first rename wins.
std::filesystem::path
cachedFolder(const std::string& name,
             const std::function<void(const std::filesystem::path&)>& generate);

/// Runs a shell command of media generation, quietly; throws with the command when it fails.
void runMediaCommand(const std::string& command);

} // namespace zel::test
