/*
 * Runs a private PulseAudio server in a temporary folder, with null sinks for outputs, and works
 * it through the command line tools. start writes a startup script, launches the server and polls
 * its Unix socket until it answers; after that pactl sends commands and record captures what a
 * sink plays into a raw file. MonitorRecording reads that file while it grows. Socket, log and
 * recordings live in the folder, which is deleted with the server object, so samples have to be
 * read before that.
 */
#include "zel/testing/platform/av/PulseTestServer.hpp"

#include "zel/testing/ChildProcess.hpp"
#include "zel/testing/OnPath.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace zel::test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPoll = std::chrono::milliseconds(10);
constexpr double kToolSeconds = 5.0;

// The environment of the server and its tools: ours, pointed at the folder, without what
// would lead them to a user's server, session bus or display.
std::vector<std::pair<std::string, std::string>> childEnvironment(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> changes;
    for (char** each = environ; *each; ++each) {
        const std::string entry = *each;
        const auto name = entry.substr(0, entry.find('='));
        // Matched by prefix, so that settings such as PULSE_SERVER are caught without a list of
        // them. XDG_RUNTIME_DIR may thus appear twice, blank here and with the folder's value
        // below, so keep this order.
        if (name.rfind("PULSE_", 0) == 0 || name.rfind("XDG_", 0) == 0 || name == "DISPLAY" ||
            name == "WAYLAND_DISPLAY" || name == "DBUS_SESSION_BUS_ADDRESS")
            changes.emplace_back(name, "");
    }
    changes.emplace_back("HOME", folder.string());
    changes.emplace_back("XDG_CONFIG_HOME", (folder / "config").string());
    changes.emplace_back("XDG_RUNTIME_DIR", (folder / "runtime").string());
    changes.emplace_back("PULSE_RUNTIME_PATH", (folder / "runtime").string());
    changes.emplace_back("PULSE_STATE_PATH", (folder / "state").string());
    return changes;
}

// One of PulseAudio's programs against the folder's server, its output in files there.
std::unique_ptr<ChildProcess> startTool(const fs::path& folder, std::vector<std::string> argv,
                                        const std::string& outputFile,
                                        const std::string& errorFile) {
    try {
        return std::make_unique<ChildProcess>(
            ChildProcess::Options{.argv = std::move(argv),
                                  .environment = childEnvironment(folder),
                                  .outputFile = outputFile,
                                  .errorFile = errorFile});
    } catch (const std::runtime_error&) {
        // Null stands for a program that could not be started; callers turn it into an error text,
        // false or null.
        return nullptr;
    }
}

// Tells whether a server listens on the path by connecting and closing again; nothing is sent.
bool accepts(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field is copied into a zeroed struct, so the path stays terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// A file that cannot be opened reads as empty, so a log can be added to an error text without
// checking that it exists.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::unique_ptr<PulseTestServer> PulseTestServer::start(const std::vector<NullSink>& sinks,
                                                        std::string& error, double seconds) {
    if (!onPath("pulseaudio")) {
        error = "pulseaudio is not installed (scripts/setup installs it)";
        return nullptr;
    }
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    auto pattern = (fs::temp_directory_path() / "zel-pulse-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = "no temporary folder for the sound server";
        return nullptr;
    }
    std::unique_ptr<PulseTestServer> server(new PulseTestServer());
    // From here on the object owns the folder: each early return below destroys it, and the
    // destructor clears up. Error texts that quote the log are therefore put together before
    // returning.
    server->folder_ = pattern;
    const fs::path folder = pattern;
    for (const char* sub : {"config", "runtime", "state"})
        fs::create_directories(folder / sub);
    // PulseAudio wants its runtime folder private to the user.
    fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);

    // The socket last: once it answers, every sink is there.
    const auto socket = (folder / "native").string();
    {
        // The inner scope closes the file, so the script is fully written before the server starts
        // to read it.
        std::ofstream script(folder / "server.pa");
        // A sink named out becomes sink_name=out with the description out, followed by its other
        // properties. The name stands unquoted, so it must not contain spaces.
        for (const auto& sink : sinks)
            script << "load-module module-null-sink sink_name=" << sink.name
                   << " sink_properties='device.description=" << sink.name << " " << sink.properties
                   << "'\n";
        if (!sinks.empty())
            script << "set-default-sink " << sinks.front().name << "\n";
        script << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket
               << "\n";
    }
    server->address_ = "unix:" + socket;
    const auto log = (folder / "server.log").string();
    // -n leaves out the default startup script, so only server.pa is loaded. Without daemonizing,
    // the child is the server itself and its exit code can be watched, and the idle time of -1
    // keeps it up while no client is connected.
    server->process_ =
        startTool(folder,
                  {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--system=no", "--realtime=no", "--high-priority=no", "--log-target=file:" + log,
                   "-F", (folder / "server.pa").string()},
                  (folder / "server.out").string(), (folder / "server.err").string());
    if (!server->process_) {
        error = "could not start pulseaudio";
        return nullptr;
    }
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!accepts(socket)) {
        // Checked before the deadline, so that a server that refused its script is reported at
        // once with its status and output and not as a timeout.
        if (const auto status = server->process_->exitCode()) {
            error = "pulseaudio exited with status " + std::to_string(*status) + ": " +
                    server->log() + readText(folder / "server.err");
            return nullptr;
        }
        if (Clock::now() >= deadline) {
            error = "pulseaudio did not answer within " + std::to_string(seconds) +
                    " s: " + server->log();
            return nullptr;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return server;
}

PulseTestServer::~PulseTestServer() {
    // The process goes before the folder, in which the server keeps its socket and log.
    process_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string PulseTestServer::log() const {
    return readText(fs::path(folder_) / "server.log");
}

// True only if the tool ended by itself within kToolSeconds and with status 0. Once the tool has
// started, output receives what it printed even when it failed, which helps to tell why. Calls
// share one output file, so they must not overlap.
bool PulseTestServer::pactl(const std::vector<std::string>& args, std::string* output) const {
    std::vector<std::string> argv{"pactl", "--server=" + address_};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path folder = folder_;
    const auto out = (folder / "pactl.out").string();
    auto tool = startTool(folder, std::move(argv), out, (folder / "tools.err").string());
    if (!tool)
        return false;
    // Remembered before stop, which ends a tool that is still running: the exit code afterwards
    // would not tell a timeout apart.
    const bool ended = tool->waitForExit(kToolSeconds);
    tool->stop();
    if (output)
        *output = readText(out);
    return ended && tool->exitCode() == 0;
}

// Returns as soon as parec is launched, which may be before it captures anything; size() shows
// when samples arrive. The file is named after the sink, so two recordings of one sink at the same
// time would share it.
std::unique_ptr<MonitorRecording> PulseTestServer::record(const std::string& sink) const {
    const fs::path folder = folder_;
    std::unique_ptr<MonitorRecording> recording(new MonitorRecording());
    recording->file_ = (folder / (sink + ".monitor.raw")).string();
    recording->process_ =
        startTool(folder,
                  {"parec", "--server=" + address_, "--device=" + sink + ".monitor", "--raw",
                   "--format=s16le", "--channels=1", "--rate=" + std::to_string(kRecordingRate),
                   "--latency-msec=20"},
                  recording->file_, (folder / "tools.err").string());
    if (!recording->process_)
        return nullptr;
    return recording;
}

MonitorRecording::~MonitorRecording() = default;

std::size_t MonitorRecording::size() const {
    struct stat info {};
    if (::stat(file_.c_str(), &info) != 0)
        return 0;
    // Counts whole 16-bit samples: while the file holds 5 bytes, the size is 2.
    return static_cast<std::size_t>(info.st_size) / sizeof(std::int16_t);
}

// Reads the samples from index from up to, but not including, to. Asking for more than is there
// gives a shorter result: 100 to 200 of a recording of 150 samples returns 50.
std::vector<float> MonitorRecording::samples(std::size_t from, std::size_t to) const {
    std::vector<float> result;
    if (to <= from)
        return result;
    std::ifstream in(file_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from * sizeof(std::int16_t)));
    std::vector<std::int16_t> raw(to - from);
    in.read(reinterpret_cast<char*>(raw.data()),
            static_cast<std::streamsize>(raw.size() * sizeof(std::int16_t)));
    // gcount is what was really read, 0 when the file is missing or from lies past its end.
    raw.resize(static_cast<std::size_t>(in.gcount()) / sizeof(std::int16_t));
    result.reserve(raw.size());
    for (auto sample : raw)
        result.push_back(sample / 32768.0f);
    return result;
}

} // namespace zel::test
