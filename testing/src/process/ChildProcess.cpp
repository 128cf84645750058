/*
 * Runs a program as a child process, with optional pipes to its input and from its output, and
 * lets the caller poll, feed and stop it. The constructor waits until exec has happened or failed,
 * and throws in the second case. After that running collects the exit status through reap as soon
 * as the program ends. Once reaped_ is set, pid_ is neither waited for nor signalled again,
 * because the system may give the number to another process.
 */
#include "zel/testing/ChildProcess.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zel::test {

namespace {

using Clock = std::chrono::steady_clock;

// A change with an empty value removes the variable: A with "" drops A, A with "1" replaces or
// adds it. Inherited entries with a changed name are left out first, so the old value cannot win.
std::vector<std::string>
environmentWith(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const auto name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : changes)
            replaced = replaced || key == name;
        if (!replaced)
            entries.push_back(text);
    }
    for (const auto& [key, value] : changes)
        if (!value.empty())
            entries.push_back(key + "=" + value);
    return entries;
}

// The result points into the given strings, so they must outlive it and stay unchanged. The
// closing null marks the end of the list for exec.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Setting fd to -1 makes a second call do nothing; the destructor relies on this after stop has
// closed input_.
void closeQuietly(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

ChildProcess::ChildProcess(Options options) {
    if (options.argv.empty())
        throw std::runtime_error("ChildProcess: no program");
    auto argvStrings = options.argv;
    auto envStrings = environmentWith(options.environment);
    auto argv = pointers(argvStrings);
    auto envp = pointers(envStrings);
    // Made before the fork: the child may only make async-signal-safe calls.
    const char* outputFile = options.outputFile.empty() ? nullptr : options.outputFile.c_str();
    const char* errorFile = options.errorFile.empty() ? nullptr : options.errorFile.c_str();

    // Tells the parent how exec went: close-on-exec shuts the write end when exec succeeds, which
    // reads as end of file, while a failure sends errno through it.
    int execReport[2];
    int out[2] = {-1, -1};
    int in[2] = {-1, -1};
    if (pipe2(execReport, O_CLOEXEC) != 0)
        throw std::runtime_error("ChildProcess: pipe failed");
    if ((options.readOutput && pipe2(out, O_CLOEXEC) != 0) ||
        (options.writeInput && pipe2(in, O_CLOEXEC) != 0)) {
        for (int fd : {execReport[0], execReport[1], out[0], out[1], in[0], in[1]})
            if (fd >= 0)
                ::close(fd);
        throw std::runtime_error("ChildProcess: pipe failed");
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("ChildProcess: fork failed");
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec: the parent has threads.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the death signal would never come; a
        // changed parent id reveals that case.
        if (getppid() != parent)
            _exit(127);
        // In a process group of its own the program does not get signals meant for the runner's
        // group, such as Ctrl-C in a terminal.
        setpgid(0, 0);
        const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        const int outFile =
            outputFile ? ::open(outputFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
        // Errors are appended, so runs sharing a file keep the earlier text, while the output file
        // starts empty.
        const int errFile =
            errorFile ? ::open(errorFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
        if (devNull < 0 || (outputFile && outFile < 0) || (errorFile && errFile < 0)) {
            const int error = errno;
            (void)!::write(execReport[1], &error, sizeof error);
            _exit(127);
        }
        // The copies made by dup2 lack the close-on-exec flag, so they survive exec although the
        // originals do not. For output a pipe goes before a file, and a file before /dev/null.
        dup2(options.writeInput ? in[0] : devNull, 0);
        dup2(options.readOutput ? out[1] : (outFile >= 0 ? outFile : devNull), 1);
        if (!options.showErrors)
            dup2(errFile >= 0 ? errFile : devNull, 2);
        // Marks descriptors from 3 up for closing at exec rather than closing them now, because
        // execReport[1] is still needed if exec fails. Those to keep are unmarked afterwards; the
        // other order would undo it.
        syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        for (int fd : options.keepDescriptors)
            fcntl(fd, F_SETFD, 0);
        // Signals blocked or ignored by a test runner would carry over into the program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execvpe(argv[0], argv.data(), envp.data());
        const int error = errno;
        (void)!::write(execReport[1], &error, sizeof error);
        _exit(127);
    }
    // The parent now drops the child's pipe ends. While it held execReport[1] itself, the read
    // below would never reach end of file.
    pid_ = pid;
    ::close(execReport[1]);
    if (options.readOutput) {
        ::close(out[1]);
        output_.adopt(out[0]);
    }
    if (options.writeInput) {
        ::close(in[0]);
        input_ = in[1];
    }
    int error = 0;
    ssize_t got;
    do
        got = ::read(execReport[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(execReport[0]);
    // A whole int is the child's errno; after a successful exec got is 0. The destructor does not
    // run when a constructor throws, so the child is collected and the descriptors are closed
    // here.
    if (got == static_cast<ssize_t>(sizeof error)) {
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        output_.close();
        closeQuietly(input_);
        throw std::runtime_error("cannot run " + options.argv[0] + ": " + std::strerror(error));
    }
}

ChildProcess::~ChildProcess() {
    stop();
    output_.close();
    closeQuietly(input_);
}

void ChildProcess::reap(int status) {
    reaped_ = true;
    status_ = status;
}

// More than a query: a child that has ended is collected here. WNOHANG makes waitpid return 0 at
// once while it still runs.
bool ChildProcess::running() {
    if (reaped_)
        return false;
    int status = 0;
    const pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_)
        reap(status);
    return !reaped_;
}

std::optional<int> ChildProcess::exitCode() {
    if (running())
        return std::nullopt;
    // A program ended by a signal has no exit code and gives -1.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

bool ChildProcess::waitForExit(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    // The state is asked before the deadline, so even a wait of 0 seconds notices a program that
    // has already ended.
    while (running()) {
        if (Clock::now() >= deadline)
            return false;
        usleep(2000);
    }
    return true;
}

void ChildProcess::stop(double graceSeconds) {
    // Closed first, so that a program reading its input to the end can finish by itself within the
    // grace time.
    closeQuietly(input_);
    if (!running())
        return;
    kill(pid_, SIGTERM);
    if (!waitForExit(graceSeconds)) {
        kill(pid_, SIGKILL);
        int status = 0;
        // SIGKILL cannot be caught, so this wait has no time limit; it is repeated only when a
        // signal interrupts it.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reap(status);
    }
}

bool ChildProcess::write(const std::string& text) {
    if (input_ < 0)
        return false;
    // A program that stopped reading must not end us with SIGPIPE: the signal is held for
    // this thread while writing and a pending one is taken back.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t put = ::write(input_, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        // A pipe may take only part of the text: if 60 of 100 bytes go in, the next write sends 40
        // from offset 60.
        if (ok)
            done += static_cast<std::size_t>(put);
    }
    if (!ok) {
        // With a zero timeout this returns at once even when no SIGPIPE is pending. It has to come
        // before the old mask is restored, which would deliver the signal.
        timespec zero{};
        sigtimedwait(&pipeSignal, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

} // namespace zel::test
