/*
 * Attaches channels to a Cast session, passes them incoming text by namespace and detaches them
 * when the session closes. The session holds its channels weakly, and each channel has a link back
 * that is set or cleared before its connect or disconnect callback runs. Once closed, a session
 * takes no more channels.
 */
#include "zel/platform/cast/Session.hpp"

#include "zel/platform/cast/CastChannel.hpp"

#include <algorithm>

namespace zel::platform::cast {

Session::~Session() = default;

bool CastSession::addChannel(const std::shared_ptr<CastChannel>& channel) {
    if (!channel || closed_ || hasChannel(channel.get()))
        return false;
    // A channel belongs to one session at a time, so it gets didDisconnect from the old one before
    // didConnect from this one.
    if (auto other = channel->session_.lock())
        std::static_pointer_cast<CastSession>(other)->removeChannel(channel);
    std::erase_if(channels_, [](const Attached& a) { return a.channel.expired(); });
    channels_.push_back({channel.get(), channel});
    channel->session_ = std::static_pointer_cast<CastSession>(shared_from_this());
    channel->didConnect();
    return true;
}

bool CastSession::removeChannel(const std::shared_ptr<CastChannel>& channel) {
    if (!channel || !hasChannel(channel.get()))
        return false;
    std::erase_if(channels_, [&](const Attached& a) { return a.raw == channel.get(); });
    channel->session_.reset();
    channel->didDisconnect();
    return true;
}

bool CastSession::hasChannel(const CastChannel* channel) const {
    // The expiry check matters because a new channel may be allocated at the address of a
    // destroyed one.
    return std::any_of(channels_.begin(), channels_.end(),
                       [&](const Attached& a) { return a.raw == channel && !a.channel.expired(); });
}

void CastSession::deliverTextMessage(const std::string& protocolNamespace,
                                     const std::string& message) {
    // Collected first because a channel may add or remove channels while handling the message,
    // which would upset a loop over channels_. The strong references also keep the receivers alive
    // until delivery ends.
    std::vector<std::shared_ptr<CastChannel>> receivers;
    for (const auto& attached : channels_)
        if (auto channel = attached.channel.lock();
            channel && channel->protocolNamespace() == protocolNamespace)
            receivers.push_back(std::move(channel));
    for (const auto& channel : receivers)
        channel->didReceiveTextMessage(message);
}

void CastSession::closeChannels() {
    // Set before the channels are told, so a didDisconnect handler cannot attach one again.
    closed_ = true;
    std::vector<std::shared_ptr<CastChannel>> attached;
    for (const auto& entry : channels_)
        if (auto channel = entry.channel.lock())
            attached.push_back(std::move(channel));
    for (const auto& channel : attached)
        removeChannel(channel);
    channels_.clear();
}

} // namespace zel::platform::cast
