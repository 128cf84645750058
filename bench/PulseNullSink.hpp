#pragma once

// A PulseAudio server of the benchmark's own with one null sink (the default output), so that
// both players decode and output their sound the way they would for a listener, and nobody
// hears it. Reached through PULSE_SERVER; its files live in a folder that goes with it.

#include "zel/testing/display/ChildProcess.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace zel::bench {

class PulseNullSink {
public:
    static constexpr const char* sinkName = "zel_bench_sink";

    explicit PulseNullSink(double startSeconds = 10.0) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zel-pulse-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("pulseaudio: cannot make its folder");
        folder_ = pattern;
        address_ = "unix:" + (folder_ / "native").string();
        const auto dir = folder_.string();
        try {
            server_ = std::make_unique<test::ChildProcess>(test::ChildProcess::Options{
                .argv = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                         "--use-pid-file=no", "--log-target=stderr", "--log-level=error", "-L",
                         "module-native-protocol-unix socket=" + dir + "/native", "-L",
                         std::string("module-null-sink sink_name=") + sinkName},
                .environment = {{"HOME", dir},
                                {"XDG_RUNTIME_DIR", dir},
                                {"XDG_CONFIG_HOME", dir},
                                {"XDG_STATE_HOME", dir},
                                {"PULSE_RUNTIME_PATH", dir},
                                {"PULSE_STATE_PATH", dir},
                                {"DISPLAY", ""},
                                {"DBUS_SESSION_BUS_ADDRESS", ""}}});
            const auto deadline = std::chrono::steady_clock::now() +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(startSeconds));
            while (!answers()) {
                if (std::chrono::steady_clock::now() >= deadline || !server_->running())
                    throw std::runtime_error("pulseaudio did not start within the time allowed");
                usleep(50000);
            }
        } catch (...) {
            server_.reset();
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
            throw;
        }
    }

    ~PulseNullSink() {
        server_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    PulseNullSink(const PulseNullSink&) = delete;
    PulseNullSink& operator=(const PulseNullSink&) = delete;

    /// The value of PULSE_SERVER for a client of this server.
    const std::string& address() const { return address_; }

private:
    bool answers() {
        test::ChildProcess info({.argv = {"pactl", "-s", address_, "info"}});
        return info.waitForExit(5.0) && info.exitCode() == 0;
    }

    std::filesystem::path folder_;
    std::string address_;
    std::unique_ptr<test::ChildProcess> server_;
};

} // namespace zel::bench
