/*
 * Cuts the bytes arriving on a descriptor into lines and waits for each line no longer than a
 * deadline. Bytes not yet returned stay in buffered_, so half a line read before a timeout is
 * completed by a later call.
 */
#include "zel/testing/LineReader.hpp"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace zel::test {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamped at 0 because poll takes a negative timeout as no limit.
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

} // namespace

void LineReader::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::optional<std::string> LineReader::readLine(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    while (true) {
        const auto end = buffered_.find('\n');
        if (end != std::string::npos) {
            auto line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        // Checked after the buffer, so complete lines read before end of file are still handed out
        // once the descriptor is closed.
        if (fd_ < 0)
            return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char chunk[4096];
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // End of file and read errors end the same way: the next pass finds fd_ at -1 and
            // returns nullopt.
            close();
            continue;
        }
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
}

} // namespace zel::test
