#pragma once

#include "zel/cast/ZelChromeCastDeviceListener.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

#include <memory>

namespace zel {

/// Gives a cast dialog (a modal controller or an in-player view) a new connection and device
/// listener, both reporting to it. The connection's delegate is set first: that tells the
/// dialog of a running session at once, before it has its connection.
template <class Dialog> void connectCastDialog(const std::shared_ptr<Dialog>& dialog) {
    auto connection = ZelChromeCastConnection::make();
    connection->setDelegate(dialog);
    dialog->setConnection(connection);
    auto listener = ZelChromeCastDeviceListener::create();
    listener->setDelegate(dialog);
    dialog->setDeviceListener(listener);
}

} // namespace zel
