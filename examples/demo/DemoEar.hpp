#pragma once

#include "zel/testing/ChildProcess.hpp"

#include <memory>
#include <string>
#include <vector>

namespace zel::demo {

/// Listens to what the system's output plays (the monitor of its default sink, through
/// PulseAudio's `parec`, which PipeWire serves too), so that the demo can tell which tone it
/// hears.
class DemoEar {
public:
    DemoEar() = default;
    ~DemoEar();
    DemoEar(const DemoEar&) = delete;
    DemoEar& operator=(const DemoEar&) = delete;

    /// Starts listening afresh; false when it cannot (no `parec`, no sound server).
    bool start();
    void stop();
    /// Seconds heard since the start.
    double seconds() const;
    /// `frequency` stands out of the last `window` seconds heard: far above each of `others`.
    bool hears(double frequency, const std::vector<double>& others, double window = 0.3) const;

    static constexpr int kRate = 44100;

private:
    std::vector<float> lastSamples(double window) const;
    std::string file_;
    std::unique_ptr<test::ChildProcess> recorder_;
};

} // namespace zel::demo
