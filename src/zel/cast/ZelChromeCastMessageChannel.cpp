/*
 * Carries text messages of a custom namespace from the current cast session to observers. The
 * provider looks a channel up by namespace and makes it on a miss; the channel then follows
 * sessions as the delegate of its own connection, joining on start and leaving on end. Incoming
 * text is turned into bytes and handed to each observer in turn.
 */
#include "zel/cast/ZelChromeCastMessageChannel.hpp"

#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/cast/SessionManager.hpp"

#include <algorithm>

namespace zel {

// The connection gets its delegate later, in create(), because no shared_ptr owns the channel
// while it is being constructed.
ZelChromeCastMessageChannel::ZelChromeCastMessageChannel(std::string protocolNamespace)
    : CastChannel(std::move(protocolNamespace)), castConnection_(ZelChromeCastConnection::make()) {}

std::shared_ptr<ZelChromeCastMessageChannel>
ZelChromeCastMessageChannel::create(std::string protocolNamespace) {
    auto channel = std::shared_ptr<ZelChromeCastMessageChannel>(
        new ZelChromeCastMessageChannel(std::move(protocolNamespace)));
    channel->castConnection_->setDelegate(
        std::shared_ptr<ZelChromeCastConnectionDelegate>(channel));
    // Joins a session that is already running; later ones come in through castSessionDidStart.
    if (auto context = platform::cast::CastContext::sharedInstance())
        if (auto session = context->sessionManager().currentCastSession())
            session->addChannel(channel);
    return channel;
}

void ZelChromeCastMessageChannel::castSessionDidStart(
    ZelChromeCastConnection&, const std::shared_ptr<platform::cast::CastSession>& session) {
    if (session)
        session->addChannel(shared_from_this());
}

void ZelChromeCastMessageChannel::castSessionDidEnd(
    ZelChromeCastConnection&, const std::shared_ptr<platform::cast::CastSession>& session) {
    if (session)
        session->removeChannel(shared_from_this());
}

void ZelChromeCastMessageChannel::didReceiveTextMessage(const std::string& message) {
    // Copies the bytes as they are, so "é" in UTF-8 arrives as two elements.
    const std::vector<std::uint8_t> data(message.begin(), message.end());
    // Keeps the channel alive through the loop, even if an observer drops the last other reference
    // to it.
    auto self = shared_from_this();
    for (const auto& observer : observers())
        observer->messageChannelReceivedMessage(*this, data);
}

ZelChromeCastMessageChannelProvider& ZelChromeCastMessageChannelProvider::sharedInstance() {
    static ZelChromeCastMessageChannelProvider provider;
    return provider;
}

std::shared_ptr<ZelChromeCastMessageChannel>
ZelChromeCastMessageChannelProvider::getChannel(const std::string& protocolNamespace) {
    const auto found = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) {
        return c->protocolNamespace() == protocolNamespace;
    });
    if (found != channels_.end())
        return *found;
    channels_.push_back(ZelChromeCastMessageChannel::create(protocolNamespace));
    return channels_.back();
}

} // namespace zel
