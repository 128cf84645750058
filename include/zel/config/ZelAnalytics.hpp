#pragma once

#include "zel/config/ZelAnalyticsConfig.hpp"

#include <memory>

namespace zel::platform::av {
class MediaPlayer;
}

namespace zel {

/// A host's analytics handler. A type is registered with the builder under its static `type`
/// (a `std::string_view`) and must be constructible from a `ZelAnalyticsConfig`; each media
/// session makes one instance per configuration entry that names that key.
class ZelAnalytics {
public:
    virtual ~ZelAnalytics() = default;
    /// The stream plays on the device through `player`.
    virtual void startTracking(std::shared_ptr<platform::av::MediaPlayer> player) = 0;
    /// The player handed to `startTracking` is being torn down.
    virtual void stopTracking() = 0;
};

} // namespace zel
