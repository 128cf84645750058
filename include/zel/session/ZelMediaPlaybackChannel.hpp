#pragma once

#include "zel/session/ZelMediaPlaybackControlable.hpp"
#include "zel/session/ZelMediaPlaybackSignals.hpp"
#include "zel/session/ZelMediaSessionTypes.hpp"

#include <memory>

namespace zel {

class ZelErrorListener;
class ZelMediaPlaybackStreamData;

/// One way of playing the session's stream: on the device or on a cast receiver.
class ZelMediaPlaybackChannel : public ZelMediaPlaybackControlable, public ZelMediaPlaybackSignals {
public:
    virtual ZelMediaPlaybackChannelType type() const = 0;
    /// The channel carries the playback; the session uses the first active channel it holds.
    virtual bool isActive() const = 0;
    virtual std::shared_ptr<ZelErrorListener> errorListener() const = 0;
    /// Becomes the active channel, continuing from the frozen values of the previous one.
    virtual void activate(const std::shared_ptr<ZelMediaPlaybackStreamData>& streamData) = 0;
    virtual void deactivate() = 0;
    /// Drops the playback resources; called once, when the session closes.
    virtual void reset() = 0;
};

} // namespace zel
