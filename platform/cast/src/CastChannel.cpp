/*
 * A channel refers to its session weakly: once the session is gone, sending returns false and
 * isConnected() turns false, while the receiving hooks do nothing unless overridden.
 */
#include "zel/platform/cast/CastChannel.hpp"

#include "zel/platform/cast/Session.hpp"

namespace zel::platform::cast {

CastChannel::~CastChannel() = default;

bool CastChannel::isConnected() const {
    return !session_.expired();
}

bool CastChannel::sendTextMessage(const std::string& message) {
    auto session = session_.lock();
    return session && session->transmitTextMessage(protocolNamespace_, message);
}

void CastChannel::didReceiveTextMessage(const std::string&) {}
void CastChannel::didConnect() {}
void CastChannel::didDisconnect() {}

} // namespace zel::platform::cast
