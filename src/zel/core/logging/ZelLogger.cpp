/*
 * Supplies the named log categories, fills printf-style message templates and passes finished
 * entries to the platform's log sink. Each category accessor asks a shared, locked list for its
 * object on first use and keeps the reference from then on. Templates are filled from arguments
 * that are already text, so a conversion only marks where the next argument goes.
 */
#include "zel/ZelLogger.hpp"

#include "zel/platform/MainBundle.hpp"

#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

namespace zel {

namespace {
const ZelLogObject& category(const char* name) {
    // Each category is made once and lives for the process.
    static std::mutex mutex;
    // Holding the objects by pointer keeps the returned references valid when the vector grows and
    // moves its elements.
    static std::vector<std::unique_ptr<ZelLogObject>> made;
    std::lock_guard lock(mutex);
    for (const auto& object : made)
        if (object->category == name)
            return *object;
    made.push_back(std::make_unique<ZelLogObject>(ZelLogObject{ZelOSLog::subsystem(), name}));
    return *made.back();
}
} // namespace

// Read when a category is made, so a category keeps the subsystem it got on first use.
std::string ZelOSLog::subsystem() {
    return platform::MainBundle::identifier().value_or("ZelPlayer");
}

const ZelLogObject& ZelOSLog::ZelPlayerLog() {
    // The static reference limits the locked search to the first call; the other accessors work
    // the same way.
    static const ZelLogObject& log = category("ZelPlayer");
    return log;
}
const ZelLogObject& ZelOSLog::ZelMediaSessionLog() {
    static const ZelLogObject& log = category("Media Session");
    return log;
}
const ZelLogObject& ZelOSLog::ZelHeartbeatLog() {
    static const ZelLogObject& log = category("Heartbeat");
    return log;
}
const ZelLogObject& ZelOSLog::ZelPlayerModeInlineLog() {
    static const ZelLogObject& log = category("Mode Inline");
    return log;
}
const ZelLogObject& ZelOSLog::ZelPlayerModePresentationLog() {
    static const ZelLogObject& log = category("Mode Presentation");
    return log;
}
const ZelLogObject& ZelOSLog::ZelPlayerBindingLog() {
    static const ZelLogObject& log = category("Binding");
    return log;
}
const ZelLogObject& ZelOSLog::ZelPlayerLayerManagerLog() {
    static const ZelLogObject& log = category("Layer Manager");
    return log;
}
const ZelLogObject& ZelOSLog::ZelPlayerConfigLog() {
    static const ZelLogObject& log = category("Config");
    return log;
}
const ZelLogObject& ZelOSLog::ZelPlayerAVSessionControllerLog() {
    static const ZelLogObject& log = category("AVSessionController");
    return log;
}
const ZelLogObject& ZelOSLog::ZelPlayerChromeSessionControllerLog() {
    static const ZelLogObject& log = category("Chrome Session Controller");
    return log;
}
const ZelLogObject& ZelOSLog::ZelDefaultLog() {
    static const ZelLogObject& log = category("Default");
    return log;
}

ZelLogger& ZelLogger::sharedInstance() {
    static ZelLogger logger;
    return logger;
}

void ZelLogger::write(ZelLogType level, const ZelLogObject& log, std::string text) {
    platform::LogSink::shared()->write(
        platform::LogEntry{log.subsystem, log.category, level, std::move(text)});
}

namespace detail {

// Width and precision are skipped, not applied: "%{public}@ took %.2f s, 100%%" with "load" and
// "1.5" gives "load took 1.5 s, 100%". Surplus arguments are ignored.
std::string formatLogMessage(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // A percent sign at the very end has nothing to convert and is copied as it is.
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        if (format[j] == '{') {
            auto close = format.find('}', j);
            if (close == std::string_view::npos) {
                out += c;
                continue;
            }
            j = close + 1;
        }
        // Flags, width, precision and length modifiers, then the conversion letter.
        while (j < format.size() &&
               std::string_view("-+ #0123456789.lhqzjt").find(format[j]) != std::string_view::npos)
            ++j;
        // For an unknown conversion only the percent sign is copied here, and the characters after
        // it follow as ordinary text. A space counts as a flag, so "50% away" survives, but "5%
        // done" would take an argument at "% d"; write a literal percent sign as "%%".
        if (j >= format.size() ||
            std::string_view("@dDiuUxXoOfFeEgGcsSp").find(format[j]) == std::string_view::npos) {
            out += c;
            continue;
        }
        out += next < arguments.size() ? arguments[next] : std::string("<missing>");
        ++next;
        // The loop's own increment then steps past the conversion letter.
        i = j;
    }
    return out;
}

} // namespace detail

} // namespace zel
