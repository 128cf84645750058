#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace zel::test {

/// A program the display tests and benchmarks start: the X server, the window manager,
/// xdotool, a peer player. It is started with an argument vector (no shell), inherits none
/// of our descriptors but those named, dies with the thread that started it, and is stopped
/// (terminated, then killed after a grace period) and reaped when the object goes.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> argv{};
        /// Added to (or replacing in) our environment; an empty value removes the variable.
        std::vector<std::pair<std::string, std::string>> environment{};
        /// Descriptors the program keeps open under the same number.
        std::vector<int> keepDescriptors{};
        /// Its standard output becomes a pipe we read; otherwise it goes to /dev/null.
        bool readOutput = false;
        /// Its standard input becomes a pipe we write; otherwise it reads /dev/null.
        bool writeInput = false;
        /// Its standard error goes to ours (for a benchmark's peer); otherwise to /dev/null.
        bool showErrors = false;
    };

    /// Throws std::runtime_error when the program cannot be started (not found included:
    /// the child reports a failed exec before it is counted as started).
    explicit ChildProcess(Options options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    /// The exit code once it exited normally; -1 after a signal; nothing while it runs.
    std::optional<int> exitCode();
    /// Waits up to `seconds` for it to end by itself.
    bool waitForExit(double seconds);
    /// SIGTERM, up to `graceSeconds` to go, then SIGKILL; always reaps it.
    void stop(double graceSeconds = 3.0);

    /// One line of its output (without the newline) within `seconds`; nothing on time-out
    /// or end of output.
    std::optional<std::string> readLine(double seconds);
    /// Writes `text` to its input; false when it no longer reads.
    bool write(const std::string& text);

private:
    void reap(int status);

    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    int output_ = -1;
    int input_ = -1;
    std::string buffered_;
};

} // namespace zel::test
