#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zel::test {

class ChildProcess;
class MonitorRecording;

/// A PulseAudio server of a test's own, with null sinks to play into and their monitors to
/// record from. It lives in a temporary folder (runtime directory, configuration, state, log)
/// and is reached through its own socket only: no user's server, session bus or display is
/// touched. It stops when this object goes, and with the process if that dies first.
///
/// The process under test reaches it with `PULSE_SERVER=address()`; PulseAudio's `pulseaudio`
/// and `pactl`/`parec` (packages pulseaudio, pulseaudio-utils) must be installed.
class PulseTestServer {
public:
    struct NullSink {
        /// Its name, which is its description too.
        std::string name;
        /// More of its properties, space-separated ("device.form_factor=headphone").
        std::string properties;
    };

    /// Starts a server with these sinks, the first the default output; waits for it at most
    /// `seconds`. Null, with `error` saying why, when it did not start.
    static std::unique_ptr<PulseTestServer> start(const std::vector<NullSink>& sinks,
                                                  std::string& error, double seconds = 10.0);
    ~PulseTestServer();
    PulseTestServer(const PulseTestServer&) = delete;
    PulseTestServer& operator=(const PulseTestServer&) = delete;

    /// "unix:<socket>", for PULSE_SERVER.
    const std::string& address() const { return address_; }

    /// Runs `pactl` with `args` against this server, at most 5 s; true when it succeeded.
    bool pactl(const std::vector<std::string>& args, std::string* output = nullptr) const;

    /// Records the monitor of `sink` from now on: mono, signed 16 bit, `kRecordingRate` Hz.
    /// Null when the recorder did not start.
    std::unique_ptr<MonitorRecording> record(const std::string& sink) const;

    static constexpr int kRecordingRate = 44100;

    /// The server's own log, for a test's failure message.
    std::string log() const;

private:
    PulseTestServer() = default;

    std::string folder_;
    std::string address_;
    std::unique_ptr<ChildProcess> process_;
};

/// The samples `parec` writes of one sink's monitor, as they arrive.
class MonitorRecording {
public:
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    /// Samples recorded so far.
    std::size_t size() const;
    /// Samples [from, to), scaled to [-1, 1].
    std::vector<float> samples(std::size_t from, std::size_t to) const;

private:
    friend class PulseTestServer;
    MonitorRecording() = default;

    std::string file_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace zel::test
