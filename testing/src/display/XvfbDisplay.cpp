#include "zel/testing/display/XvfbDisplay.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zel::test {

namespace {

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The environment with DISPLAY replaced and no Wayland display, for a child.
std::vector<std::string> environmentFor(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    return env;
}

pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env,
            posix_spawn_file_actions_t* actions) {
    auto args = pointers(argv);
    auto envp = pointers(env);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envp.data()) != 0)
        return -1;
    return pid;
}

} // namespace

XvfbDisplay::XvfbDisplay(int width, int height, double timeoutSeconds) {
    // Xvfb picks a free display number itself and writes it to this pipe once it listens.
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    std::vector<std::string> args{
        "Xvfb",      "-displayfd", std::to_string(fds[1]),
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp"};
    auto argv = pointers(args);
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The server goes with the test process, however that ends (a crash, a time-out kill).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid_ <= 0) {
        close(fds[0]);
        error_ = "Xvfb could not be started";
        pid_ = -1;
        return;
    }
    std::string number;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            if (hasFinished(pid_)) {
                pid_ = -1;
                break;
            }
            continue;
        }
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (pid_ > 0 && !number.empty() &&
        number.find_first_not_of("0123456789") == std::string::npos) {
        name_ = ":" + number;
        return;
    }
    error_ = "Xvfb did not come up within the time given (is it installed?)";
    stop();
}

XvfbDisplay::~XvfbDisplay() {
    stop();
}

void XvfbDisplay::makeDefault() const {
    setenv("DISPLAY", name_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
}

void XvfbDisplay::stop() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // Bounded: a server that does not go within two seconds is killed.
    for (int i = 0; i < 100; ++i) {
        if (hasFinished(pid_)) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stopProcess(pid_);
    pid_ = -1;
}

pid_t startWithDisplay(const std::string& display, const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = spawn(argv, environmentFor(display), &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool hasFinished(pid_t pid, int* code) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == 0)
        return false;
    if (code)
        *code = done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

void stopProcess(pid_t pid) {
    if (pid <= 0)
        return;
    if (!hasFinished(pid)) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

int runWithDisplay(const std::string& display, const std::vector<std::string>& argv,
                   double timeoutSeconds) {
    pid_t pid = startWithDisplay(display, argv);
    if (pid <= 0)
        return -1;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int code = -1;
    while (std::chrono::steady_clock::now() < deadline) {
        if (hasFinished(pid, &code))
            return code;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stopProcess(pid);
    return -1;
}

} // namespace zel::test
