#pragma once

#include <memory>

namespace zel {

class ZelMediaPlaybackSignalsDelegate;

/// A source of playback signals with one weakly held delegate.
class ZelMediaPlaybackSignals {
public:
    virtual ~ZelMediaPlaybackSignals() = default;

    virtual std::shared_ptr<ZelMediaPlaybackSignalsDelegate> delegate() const = 0;
    /// Held weakly; null clears it.
    virtual void setDelegate(const std::shared_ptr<ZelMediaPlaybackSignalsDelegate>& delegate) = 0;
};

} // namespace zel
