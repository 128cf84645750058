/*
 * Keeps one process-wide loader behind a mutex, and holds the helpers that read replies and word
 * transfer errors. A loader must be set before `shared` is called, or that call throws. Callers
 * get their own shared_ptr, so a replaced loader lives on until its last holder lets go.
 */
#include "zel/platform/net/HttpLoader.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace zel::platform {

namespace {

std::mutex sharedMutex;
std::shared_ptr<HttpLoader> sharedLoader;

// An installed loader's worker thread must be stopped and joined while the process's statics
// are still alive, not at some point of their destruction.
void shutDownSharedLoader() {
    std::shared_ptr<HttpLoader> loader;
    {
        std::lock_guard lock(sharedMutex);
        loader = std::move(sharedLoader);
    }
    loader.reset();
}

char lower(char c) {
    // ASCII letters only, whatever the locale; other bytes pass unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

HttpLoader::~HttpLoader() = default;

std::shared_ptr<HttpLoader> HttpLoader::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedLoader)
        throw std::logic_error("no HTTP loader installed: see zel::ZelPlatformServices::install");
    return sharedLoader;
}

void HttpLoader::setShared(std::shared_ptr<HttpLoader> loader) {
    if (loader) {
        static std::once_flag registered;
        // Exit handlers and static destructors run in reverse order of registration, so
        // registering here, once `sharedLoader` is initialised, empties it before it is destroyed.
        std::call_once(registered, [] { std::atexit(&shutDownSharedLoader); });
    }
    std::shared_ptr<HttpLoader> previous;
    {
        std::lock_guard lock(sharedMutex);
        previous = std::exchange(sharedLoader, std::move(loader));
    }
    // The previous loader may join its worker thread: not under the lock.
    previous.reset();
}

std::optional<std::string> HttpReply::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        // With duplicate names the first one received wins.
        if (headerNameEquals(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::string HttpReply::bodyText() const {
    // A null body reads the same as an empty one.
    return body ? toText(*body) : std::string();
}

std::vector<std::uint8_t> toBytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string toText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

bool headerNameEquals(const std::string& a, const std::string& b) {
    // Passing both ends makes names of different lengths unequal, with no read past the shorter
    // one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

std::string bodyTooLargeError(std::size_t maxBodyBytes) {
    return "reply body larger than " + std::to_string(maxBodyBytes) + " bytes";
}

std::string headersTooLargeError() {
    return "reply headers larger than " + std::to_string(maxHeaderBytes) + " bytes";
}

std::string stalledError(double seconds) {
    char text[64];
    // One decimal is kept, so 12.34 reads "12.3 s"; snprintf cuts off what does not fit.
    std::snprintf(text, sizeof text, "stalled: no data for %.1f s", seconds);
    return text;
}

} // namespace zel::platform
