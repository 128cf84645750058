/*
 * Makes cast connections through a replaceable maker and falls back to a plain connection, whose
 * disconnect calls just log that there is no session.
 */
#include "zel/session/ZelChromeCastConnection.hpp"

#include "zel/ZelLogger.hpp"

#include <mutex>

namespace zel {

namespace {

std::mutex makerMutex;

ZelChromeCastConnection::Maker& installedMaker() {
    static ZelChromeCastConnection::Maker maker;
    return maker;
}

} // namespace

std::shared_ptr<ZelChromeCastConnection> ZelChromeCastConnection::make() {
    Maker maker;
    {
        std::lock_guard lock(makerMutex);
        // Copied under the lock and called after its release: a maker that itself calls make or
        // setMaker would otherwise lock the same non-recursive mutex twice.
        maker = installedMaker();
    }
    if (maker)
        if (auto connection = maker())
            return connection;
    return std::make_shared<ZelChromeCastConnection>();
}

void ZelChromeCastConnection::setMaker(Maker maker) {
    std::lock_guard lock(makerMutex);
    installedMaker() = std::move(maker);
}

void ZelChromeCastConnection::setDelegate(
    const std::shared_ptr<ZelChromeCastConnectionDelegate>& delegate) {
    delegate_ = delegate;
    if (!delegate)
        return;
    // A delegate set while a session is already running is told of it at once.
    if (auto session = currentSession())
        delegate->sessionDidStart(*this, session);
}

void ZelChromeCastConnection::disconnect() {
    ZelLogger::sharedInstance().log(
        ZelLogType::debug, ZelOSLog::ZelPlayerChromeSessionControllerLog(), "no cast session");
}

void ZelChromeCastConnection::disconnectAndStopCasting() {
    disconnect();
}

} // namespace zel
