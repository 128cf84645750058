/*
 * Sends log entries to a process-wide sink that can be replaced at run time; the sinks here print
 * to stderr or keep entries in memory, each under its own mutex.
 */
#include "zel/platform/Log.hpp"

#include <cstdio>

namespace zel::platform {

const char* toString(LogLevel level) {
    switch (level) {
    case LogLevel::defaultLevel:
        return "default";
    case LogLevel::info:
        return "info";
    case LogLevel::debug:
        return "debug";
    case LogLevel::error:
        return "error";
    case LogLevel::fault:
        return "fault";
    }
    // Reached by a value that matches none of the cases, such as one cast from an integer.
    return "default";
}

namespace {
std::mutex sharedMutex;
std::shared_ptr<LogSink> sharedSink;
} // namespace

std::shared_ptr<LogSink> LogSink::shared() {
    std::lock_guard lock(sharedMutex);
    // This also holds after setShared(nullptr), which therefore brings back a stderr sink.
    if (!sharedSink)
        sharedSink = std::make_shared<StderrLogSink>();
    // The caller shares ownership, so a sink replaced in the meantime lives until the caller lets
    // go.
    return sharedSink;
}

void LogSink::setShared(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(sharedMutex);
    sharedSink = std::move(sink);
}

void StderrLogSink::write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "%s [%s:%s] %s\n", toString(entry.level), entry.subsystem.c_str(),
                 entry.category.c_str(), entry.message.c_str());
}

void MemoryLogSink::write(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

std::vector<LogEntry> MemoryLogSink::entries() const {
    std::lock_guard lock(mutex_);
    // The copy is made under the lock, so the caller can walk it while others write.
    return entries_;
}

bool MemoryLogSink::contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_)
        if (entry.message.find(text) != std::string::npos)
            return true;
    return false;
}

void MemoryLogSink::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace zel::platform
