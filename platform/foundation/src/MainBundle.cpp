/*
 * Holds one optional identifier for the whole process behind a mutex; it is empty until set, and
 * readers get a copy.
 */
#include "zel/platform/MainBundle.hpp"

#include <mutex>

namespace zel::platform {

namespace {
std::mutex mutex;
std::optional<std::string> stored;
} // namespace

std::optional<std::string> MainBundle::identifier() {
    std::lock_guard lock(mutex);
    return stored;
}

void MainBundle::setIdentifier(std::optional<std::string> identifier) {
    std::lock_guard lock(mutex);
    stored = std::move(identifier);
}

} // namespace zel::platform
