/*
 * Records what the default sound output plays and tells whether a given tone stands out in its
 * latest stretch. A parec child writes raw mono 16-bit samples to a temporary file; start() sets
 * up both and stop() gives them up. The readers open or measure that growing file afresh on each
 * call, so its name is all they share with the recorder.
 */
#include "DemoEar.hpp"

#include "zel/testing/ChildProcess.hpp"
#include "zel/testing/OnPath.hpp"
#include "zel/testing/ToneAmplitude.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::demo {

DemoEar::~DemoEar() {
    stop();
}

bool DemoEar::start() {
    stop();
    if (!test::onPath("parec"))
        return false;
    char name[] = "/tmp/zelplayer-demo-ear-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0)
        return false;
    ::close(fd);
    file_ = name;
    try {
        recorder_ = std::make_unique<test::ChildProcess>(test::ChildProcess::Options{
            .argv = {"parec", "--device=@DEFAULT_MONITOR@", "--raw", "--format=s16le",
                     "--channels=1", "--rate=" + std::to_string(kRate), "--latency-msec=20"},
            .outputFile = file_});
    } catch (const std::runtime_error&) {
        // The file exists by now, so stop() is what removes it when parec cannot be started.
        stop();
        return false;
    }
    return true;
}

void DemoEar::stop() {
    recorder_.reset();
    if (!file_.empty())
        std::remove(file_.c_str());
    file_.clear();
}

double DemoEar::seconds() const {
    struct stat info {};
    if (file_.empty() || ::stat(file_.c_str(), &info) != 0)
        return 0.0;
    return double(info.st_size) / sizeof(std::int16_t) / kRate;
}

std::vector<float> DemoEar::lastSamples(double window) const {
    std::ifstream in(file_, std::ios::binary | std::ios::ate);
    const auto bytes = static_cast<std::int64_t>(in.tellg());
    const auto wanted = static_cast<std::int64_t>(window * kRate) * 2;
    // A file that cannot be opened gives -1 bytes, so it too ends as too little sound.
    if (bytes < wanted)
        return {};
    // Whole samples only: the recorder may be half-way through one.
    const auto end = bytes - bytes % 2;
    // With 1001 bytes there and 400 wanted, end is 1000 and reading starts at 600.
    in.seekg(end - wanted);
    std::vector<std::int16_t> raw(static_cast<std::size_t>(wanted / 2));
    in.read(reinterpret_cast<char*>(raw.data()), wanted);
    std::vector<float> samples(raw.size());
    std::transform(raw.begin(), raw.end(), samples.begin(),
                   [](std::int16_t s) { return s / 32768.0f; });
    return samples;
}

bool DemoEar::hears(double frequency, const std::vector<double>& others, double window) const {
    const auto samples = lastSamples(window);
    const double at = test::toneAmplitude(samples, frequency, kRate);
    // Stays zero without others, leaving only the 0.02 floor to pass. A tone at 0.3 is heard
    // against 0.02, but not against 0.04.
    double loudestOther = 0.0;
    for (double other : others)
        loudestOther = std::max(loudestOther, test::toneAmplitude(samples, other, kRate));
    // Ten times (20 dB) above the others, and well above silence.
    return at > 0.02 && at > 10.0 * loudestOther;
}

} // namespace zel::demo
