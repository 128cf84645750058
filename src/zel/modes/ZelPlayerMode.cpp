/*
 * Writes one log line, then calls the given observer method on each of the mode's observers,
 * passing the mode.
 */
#include "zel/modes/ZelPlayerMode.hpp"

#include "zel/ZelLogger.hpp"

namespace zel {

void ZelPlayerMode::notify(const ZelLogObject& log, const char* text,
                           void (ZelPlayerModeObserver::*event)(ZelPlayerMode&)) {
    ZelLogger::sharedInstance().log(ZelLogType::info, log, text);
    for (const auto& observer : observers())
        ((*observer).*event)(*this);
}

} // namespace zel
