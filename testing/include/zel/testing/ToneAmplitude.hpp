#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zel::test {

/// The amplitude of the component of `samples` (taken `sampleRate` times a second) at
/// `frequency` (Goertzel): how a test or the demo tells which tone it hears.
inline double toneAmplitude(const std::vector<float>& samples, double frequency,
                            double sampleRate) {
    if (samples.empty())
        return 0.0;
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double previous = 0.0, beforePrevious = 0.0;
    for (float sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious -
                         coefficient * previous * beforePrevious;
    return 2.0 * std::sqrt(std::max(0.0, power)) / samples.size();
}

} // namespace zel::test
