#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zel::platform {

/// Levels of the unified log; the raw values order them.
enum class LogLevel : int { defaultLevel = 0, info = 1, debug = 2, error = 16, fault = 17 };

const char* toString(LogLevel level);

struct LogEntry {
    std::string subsystem;
    std::string category;
    LogLevel level;
    std::string message;
};

/// Where log messages go. The process has one shared sink; tests install a memory sink.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) = 0;

    /// The shared sink: standard error until another is installed.
    static std::shared_ptr<LogSink> shared();
    static void setShared(std::shared_ptr<LogSink> sink);
};

/// One line per message on standard error: "<level> [subsystem:category] message".
class StderrLogSink final : public LogSink {
public:
    void write(const LogEntry& entry) override;

private:
    std::mutex mutex_;
};

/// Keeps every message, for tests.
class MemoryLogSink final : public LogSink {
public:
    void write(const LogEntry& entry) override;
    std::vector<LogEntry> entries() const;
    bool contains(const std::string& text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

} // namespace zel::platform
