#pragma once

#include "zel/ZelObservable.hpp"
#include "zel/platform/cast/CastChannel.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel {

class ZelChromeCastMessageChannel;

/// Receives every message of a channel's namespace. Held weakly.
class ZelChromecastMessageChannelObserver {
public:
    virtual ~ZelChromecastMessageChannelObserver() = default;
    /// `data` is the message's UTF-8 text.
    virtual void messageChannelReceivedMessage(ZelChromeCastMessageChannel& channel,
                                               const std::vector<std::uint8_t>& data) = 0;
};

/// One custom namespace from the receiver application to its observers. It attaches itself to
/// whichever cast session is current, across any number of sessions, through a connection of
/// its own. Made by the provider, which keeps it for the life of the process.
class ZelChromeCastMessageChannel
    : public platform::cast::CastChannel,
      public ZelObservable<ZelChromecastMessageChannelObserver>,
      public std::enable_shared_from_this<ZelChromeCastMessageChannel>,
      public ZelChromeCastConnectionDelegate {
public:
    static std::shared_ptr<ZelChromeCastMessageChannel> create(std::string protocolNamespace);

    const std::shared_ptr<ZelChromeCastConnection>& castConnection() const {
        return castConnection_;
    }

    void didReceiveTextMessage(const std::string& message) override;

private:
    explicit ZelChromeCastMessageChannel(std::string protocolNamespace);

    void castSessionDidStart(ZelChromeCastConnection&,
                             const std::shared_ptr<platform::cast::CastSession>& session) override;
    void castSessionDidEnd(ZelChromeCastConnection&,
                           const std::shared_ptr<platform::cast::CastSession>& session) override;

    const std::shared_ptr<ZelChromeCastConnection> castConnection_;
};

/// The one message channel of each namespace, for the whole process.
class ZelChromeCastMessageChannelProvider {
public:
    static ZelChromeCastMessageChannelProvider& sharedInstance();

    /// The channel of `protocolNamespace` (compared exactly, letter case included), made on
    /// first request.
    std::shared_ptr<ZelChromeCastMessageChannel> getChannel(const std::string& protocolNamespace);

private:
    std::vector<std::shared_ptr<ZelChromeCastMessageChannel>> channels_;
};

} // namespace zel
