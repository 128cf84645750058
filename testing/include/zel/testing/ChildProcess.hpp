#pragma once

#include "zel/testing/LineReader.hpp"

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace zel::test {

/// A program a test or benchmark starts: an X server, a window manager, xdotool, a sound
/// server and its tools, a peer player. The one way to start one, with one set of rules: it
/// is started with an argument vector (no shell) found on PATH; a program that cannot be
/// started (not found included) throws before it counts as started; it inherits none of our
/// descriptors but those named; it dies (SIGKILL) with the thread that started it, so that a
/// test that crashes leaves nothing behind; and it is stopped (terminated, then killed after a
/// grace period) and reaped when the object goes.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> argv{};
        /// Added to (or replacing in) our environment; an empty value removes the variable.
        std::vector<std::pair<std::string, std::string>> environment{};
        /// Descriptors the program keeps open under the same number.
        std::vector<int> keepDescriptors{};
        /// Its standard output becomes a pipe we read; otherwise it goes to `outputFile`, or
        /// to /dev/null.
        bool readOutput = false;
        /// Its standard input becomes a pipe we write; otherwise it reads /dev/null.
        bool writeInput = false;
        /// Its standard error goes to ours (for a benchmark's peer); otherwise it is appended
        /// to `errorFile`, or goes to /dev/null.
        bool showErrors = false;
        /// A file its standard output replaces, when it is not read through a pipe.
        std::string outputFile{};
        /// A file its standard error is appended to.
        std::string errorFile{};
    };

    /// Throws std::runtime_error when the program cannot be started.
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
    std::optional<std::string> readLine(double seconds) { return output_.readLine(seconds); }
    /// Writes `text` to its input; false when it no longer reads.
    bool write(const std::string& text);

private:
    void reap(int status);

    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    LineReader output_;
    int input_ = -1;
};

} // namespace zel::test
