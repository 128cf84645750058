/*
 * Maps each cast error code to its own enumerator name as text. The views point at string
 * literals, so they stay valid for the whole run.
 */
#include "zel/platform/cast/CastTypes.hpp"

namespace zel::platform::cast {

std::string_view toString(CastErrorCode code) {
    switch (code) {
    case CastErrorCode::unknown:
        return "unknown";
    case CastErrorCode::disconnected:
        return "disconnected";
    case CastErrorCode::timeout:
        return "timeout";
    case CastErrorCode::deviceNotFound:
        return "deviceNotFound";
    case CastErrorCode::sessionStartFailed:
        return "sessionStartFailed";
    case CastErrorCode::applicationNotRunning:
        return "applicationNotRunning";
    case CastErrorCode::loadFailed:
        return "loadFailed";
    case CastErrorCode::loadCancelled:
        return "loadCancelled";
    case CastErrorCode::invalidRequest:
        return "invalidRequest";
    case CastErrorCode::replaced:
        return "replaced";
    }
    // The switch has no default, which lets a compiler warn about an unhandled enumerator; only a
    // value outside the listed ones gets here.
    return "unknown";
}

} // namespace zel::platform::cast
