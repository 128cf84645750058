#include "DemoEar.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <numbers>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zel::demo {

namespace {

std::string findParec() {
    const char* path = std::getenv("PATH");
    std::string paths = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= paths.size()) {
        const auto to = std::min(paths.find(':', from), paths.size());
        const auto candidate = paths.substr(from, to - from) + "/parec";
        if (to > from && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return "";
}

// The amplitude of the component of `samples` at `frequency` (Goertzel).
double amplitudeAt(const std::vector<float>& samples, double frequency) {
    if (samples.empty())
        return 0.0;
    const double w = 2.0 * std::numbers::pi * frequency / DemoEar::kRate;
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

} // namespace

DemoEar::~DemoEar() {
    stop();
}

bool DemoEar::start() {
    stop();
    const auto parec = findParec();
    if (parec.empty())
        return false;
    char name[] = "/tmp/zelplayer-demo-ear-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0)
        return false;
    file_ = name;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {parec,
                                     "--device=@DEFAULT_MONITOR@",
                                     "--raw",
                                     "--format=s16le",
                                     "--channels=1",
                                     "--rate=" + std::to_string(kRate),
                                     "--latency-msec=20"};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, parec.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    if (failed != 0) {
        stop();
        return false;
    }
    pid_ = pid;
    return true;
}

void DemoEar::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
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
    if (bytes < wanted)
        return {};
    // Whole samples only: the recorder may be half-way through one.
    const auto end = bytes - bytes % 2;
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
    const double at = amplitudeAt(samples, frequency);
    double loudestOther = 0.0;
    for (double other : others)
        loudestOther = std::max(loudestOther, amplitudeAt(samples, other));
    // Ten times (20 dB) above the others, and well above silence.
    return at > 0.02 && at > 10.0 * loudestOther;
}

} // namespace zel::demo
