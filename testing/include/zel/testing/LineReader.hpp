#pragma once

#include <optional>
#include <string>

namespace zel::test {

/// Reads lines from a descriptor it owns (a child's output, a server's ready pipe) with a time
/// bound on each: a program that never writes cannot hold a test.
class LineReader {
public:
    LineReader() = default;
    explicit LineReader(int fd) : fd_(fd) {}
    ~LineReader() { close(); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    /// One line (without the newline) within `seconds`; nothing on time-out or end of input.
    std::optional<std::string> readLine(double seconds);
    /// Reads `fd` from now on (and closes it when done).
    void adopt(int fd) {
        close();
        fd_ = fd;
    }
    bool open() const { return fd_ >= 0; }
    void close();

private:
    int fd_ = -1;
    std::string buffered_;
};

} // namespace zel::test
