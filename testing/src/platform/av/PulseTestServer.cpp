#include "zel/testing/platform/av/PulseTestServer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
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
constexpr double kStopSeconds = 3.0;
constexpr double kToolSeconds = 5.0;

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const auto candidate = (fs::path(dir.empty() ? "." : dir) / name).string();
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// The environment of the server and its tools: ours, pointed at the folder, without what
// would lead them to a user's server, session bus or display.
std::vector<std::string> childEnvironment(const fs::path& folder) {
    std::vector<std::string> env;
    for (char** each = environ; *each; ++each) {
        const std::string entry = *each;
        const auto name = entry.substr(0, entry.find('='));
        if (name.rfind("PULSE_", 0) == 0 || name == "HOME" || name.rfind("XDG_", 0) == 0 ||
            name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "DBUS_SESSION_BUS_ADDRESS")
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + folder.string());
    env.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
    env.push_back("XDG_RUNTIME_DIR=" + (folder / "runtime").string());
    env.push_back("PULSE_RUNTIME_PATH=" + (folder / "runtime").string());
    env.push_back("PULSE_STATE_PATH=" + (folder / "state").string());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (auto& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Starts `program` with its output in files; it dies with the thread that started it, so
// that a test that crashes leaves nothing behind.
pid_t spawn(const std::string& program, std::vector<std::string> args, std::vector<std::string> env,
            const std::string& out, const std::string& err) {
    args.insert(args.begin(), program);
    auto argv = pointers(args);
    auto envp = pointers(env);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // Only async-signal-safe calls from here on.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(126);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int nullFd = ::open("/dev/null", O_RDONLY);
    if (outFd < 0 || errFd < 0 || nullFd < 0)
        ::_exit(126);
    ::dup2(nullFd, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

// Waits for `pid` at most `seconds`; its exit status, or -1 while it still runs.
int waitFor(pid_t pid, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0)
            return 255;
        if (Clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(kPoll);
    }
}

void stop(pid_t pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (waitFor(pid, kStopSeconds) < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

bool accepts(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::unique_ptr<PulseTestServer> PulseTestServer::start(const std::vector<NullSink>& sinks,
                                                        std::string& error, double seconds) {
    const auto program = findProgram("pulseaudio");
    if (program.empty()) {
        error = "pulseaudio is not installed (scripts/setup installs it)";
        return nullptr;
    }
    auto pattern = (fs::temp_directory_path() / "zel-pulse-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = "no temporary folder for the sound server";
        return nullptr;
    }
    std::unique_ptr<PulseTestServer> server(new PulseTestServer());
    server->folder_ = pattern;
    const fs::path folder = pattern;
    for (const char* sub : {"config", "runtime", "state"})
        fs::create_directories(folder / sub);
    fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);

    // The socket last: once it answers, every sink is there.
    const auto socket = (folder / "native").string();
    {
        std::ofstream script(folder / "server.pa");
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
    server->pid_ = spawn(program,
                         {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                          "--system=no", "--realtime=no", "--high-priority=no",
                          "--log-target=file:" + log, "-F", (folder / "server.pa").string()},
                         childEnvironment(folder), (folder / "server.out").string(),
                         (folder / "server.err").string());
    if (server->pid_ < 0) {
        error = "could not start pulseaudio";
        return nullptr;
    }
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!accepts(socket)) {
        const int status = waitFor(server->pid_, 0);
        if (status >= 0) {
            server->pid_ = -1;
            error = "pulseaudio exited with status " + std::to_string(status) + ": " +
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
    stop(pid_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string PulseTestServer::log() const {
    return readText(fs::path(folder_) / "server.log");
}

bool PulseTestServer::pactl(const std::vector<std::string>& args, std::string* output) const {
    const auto program = findProgram("pactl");
    if (program.empty())
        return false;
    std::vector<std::string> all{"--server=" + address_};
    all.insert(all.end(), args.begin(), args.end());
    const fs::path folder = folder_;
    const auto out = (folder / "pactl.out").string();
    const pid_t pid =
        spawn(program, all, childEnvironment(folder), out, (folder / "tools.err").string());
    if (pid < 0)
        return false;
    int status = waitFor(pid, kToolSeconds);
    if (status < 0) {
        stop(pid);
        status = -1;
    }
    if (output)
        *output = readText(out);
    return status == 0;
}

std::unique_ptr<MonitorRecording> PulseTestServer::record(const std::string& sink) const {
    const auto program = findProgram("parec");
    if (program.empty())
        return nullptr;
    const fs::path folder = folder_;
    std::unique_ptr<MonitorRecording> recording(new MonitorRecording());
    recording->file_ = (folder / (sink + ".monitor.raw")).string();
    recording->pid_ =
        spawn(program,
              {"--server=" + address_, "--device=" + sink + ".monitor", "--raw", "--format=s16le",
               "--channels=1", "--rate=" + std::to_string(kRecordingRate), "--latency-msec=20"},
              childEnvironment(folder), recording->file_, (folder / "tools.err").string());
    if (recording->pid_ < 0)
        return nullptr;
    return recording;
}

MonitorRecording::~MonitorRecording() {
    stop(pid_);
}

std::size_t MonitorRecording::size() const {
    struct stat info {};
    if (::stat(file_.c_str(), &info) != 0)
        return 0;
    return static_cast<std::size_t>(info.st_size) / sizeof(std::int16_t);
}

std::vector<float> MonitorRecording::samples(std::size_t from, std::size_t to) const {
    std::vector<float> result;
    if (to <= from)
        return result;
    std::ifstream in(file_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from * sizeof(std::int16_t)));
    std::vector<std::int16_t> raw(to - from);
    in.read(reinterpret_cast<char*>(raw.data()),
            static_cast<std::streamsize>(raw.size() * sizeof(std::int16_t)));
    raw.resize(static_cast<std::size_t>(in.gcount()) / sizeof(std::int16_t));
    result.reserve(raw.size());
    for (auto sample : raw)
        result.push_back(sample / 32768.0f);
    return result;
}

} // namespace zel::test
