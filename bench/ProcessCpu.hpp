#pragma once

// CPU time of another process read from /proc: user and system time of all its threads and of
// its children it has waited for, in seconds; and per thread, to see where it goes.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace zel::bench {

/// CPU seconds from a /proc stat file: user and system time, and with `children` also the
/// waited-for children's. Negative when it cannot be read.
inline double statCpuSeconds(const std::string& path, bool children, std::string* name = nullptr) {
    std::ifstream in(path);
    std::string text;
    if (!std::getline(in, text))
        return -1;
    const auto open = text.find('(');
    // The command name (field 2) may hold spaces and parentheses: fields are counted after
    // its closing parenthesis, which starts at field 3.
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return -1;
    if (name)
        *name = text.substr(open + 1, close - open - 1);
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long ticks = 0;
    const int last = children ? 17 : 15;
    for (int index = 3; index <= last && fields >> field; ++index)
        if (index >= 14) // utime, stime, then cutime, cstime
            ticks += std::stoull(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/// The whole process, its children included. Negative when the process is gone.
inline double processCpuSeconds(pid_t pid) {
    return statCpuSeconds("/proc/" + std::to_string(pid) + "/stat", true);
}

/// CPU seconds of each of the process's threads by name (threads of one name added up).
inline std::map<std::string, double> threadCpuSeconds(pid_t pid) {
    std::map<std::string, double> byName;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string name;
        const double seconds = statCpuSeconds((task.path() / "stat").string(), false, &name);
        if (seconds >= 0)
            byName[name] += seconds;
    }
    return byName;
}

} // namespace zel::bench
