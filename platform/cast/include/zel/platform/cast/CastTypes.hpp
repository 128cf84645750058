#pragma once

#include <string>
#include <string_view>

namespace zel::platform::cast {

/// The library's summary of casting, for cast buttons and dialogs.
enum class CastState { noDevicesAvailable, notConnected, connecting, connected };

/// The session manager's state towards a receiver.
enum class ConnectionState { disconnected, connecting, connected, disconnecting };

/// Why a cast session was suspended; it may resume afterwards.
enum class SuspendReason { unknown, appBackgrounded, networkError, networkNotReachable };

enum class CastErrorCode {
    unknown,
    /// The sender lost its connection to the receiver; a request then ends with this code.
    disconnected,
    timeout,
    deviceNotFound,
    sessionStartFailed,
    applicationNotRunning,
    loadFailed,
    loadCancelled,
    invalidRequest,
    replaced,
};

struct CastError {
    CastErrorCode code = CastErrorCode::unknown;
    std::string message;
};

std::string_view toString(CastErrorCode code);

/// The receiver application that plays media without an application of the host's own.
inline constexpr std::string_view defaultMediaReceiverApplicationID = "CC1AD845";

} // namespace zel::platform::cast
