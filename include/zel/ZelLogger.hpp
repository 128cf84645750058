#pragma once

#include "zel/platform/Log.hpp"

#include <atomic>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zel {

using ZelLogType = platform::LogLevel;

/// One log category of the component's subsystem.
struct ZelLogObject {
    std::string subsystem;
    std::string category;
};

/// The component's fixed log categories, made on first use. The subsystem is the host
/// application's identifier, or "ZelPlayer" when it has none.
class ZelOSLog {
public:
    static const ZelLogObject& ZelPlayerLog();
    static const ZelLogObject& ZelMediaSessionLog();
    static const ZelLogObject& ZelHeartbeatLog();
    static const ZelLogObject& ZelPlayerModeInlineLog();
    static const ZelLogObject& ZelPlayerModePresentationLog();
    static const ZelLogObject& ZelPlayerBindingLog();
    static const ZelLogObject& ZelPlayerLayerManagerLog();
    static const ZelLogObject& ZelPlayerConfigLog();
    static const ZelLogObject& ZelPlayerAVSessionControllerLog();
    static const ZelLogObject& ZelPlayerChromeSessionControllerLog();
    static const ZelLogObject& ZelDefaultLog();

    /// The subsystem name in use.
    static std::string subsystem();
};

namespace detail {
/// Fills the placeholders of a log format ("%@", "%{public}@", "%d", "%s", "%f", "%ld", ...)
/// with the arguments in order; "%%" is a percent sign.
std::string formatLogMessage(std::string_view format, const std::vector<std::string>& arguments);

template <class T> std::string logArgument(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else {
        std::ostringstream out;
        out << value;
        return out.str();
    }
}
} // namespace detail

/// The one logger: drops messages whose level is below the threshold, writes the rest to the
/// platform log.
class ZelLogger {
public:
    static ZelLogger& sharedInstance();

    ZelLogType logLevel() const { return logLevel_.load(); }
    void setLogLevel(ZelLogType level) { logLevel_ = level; }

    template <class... Args>
    void log(ZelLogType level, const ZelLogObject& log, std::string_view message,
             const Args&... arguments) {
        if (!shouldWrite(level))
            return;
        write(level, log, detail::formatLogMessage(message, {detail::logArgument(arguments)...}));
    }

    bool shouldWrite(ZelLogType level) const {
        return static_cast<int>(logLevel_.load()) <= static_cast<int>(level);
    }

private:
    void write(ZelLogType level, const ZelLogObject& log, std::string text);
    std::atomic<ZelLogType> logLevel_{ZelLogType::defaultLevel};
};

} // namespace zel
