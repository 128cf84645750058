#pragma once

#include "zel/JsonValue.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel {

class ZelEndscreen;

/// A video the endscreen offers. Items with the same id are the same video.
struct ZelEndscreenItem {
    std::int64_t id = 0;
    std::optional<std::string> title;
    std::optional<std::chrono::system_clock::time_point> scheduled; // carried to the host only
    std::optional<std::string> imagePath;                           // URL text

    friend bool operator==(const ZelEndscreenItem&, const ZelEndscreenItem&) = default;
};

/// The host learns which video the viewer chose on the endscreen: the next video, one of the
/// related ones, or the next video at the end of the countdown.
class ZelEndscreenDelegate {
public:
    virtual ~ZelEndscreenDelegate() = default;
    virtual void endscreenDidSelectItem(ZelEndscreen& endscreen, const ZelEndscreenItem& item) = 0;
};

/// What the player shows when a video has played to its end. Shared by reference between the
/// configuration, the player and the endscreen layer; validates nothing.
class ZelEndscreen {
public:
    /// Not enabled, no countdown, 10 s, template 1, nothing related.
    ZelEndscreen() = default;
    ZelEndscreen(const ZelEndscreen&) = delete;
    ZelEndscreen& operator=(const ZelEndscreen&) = delete;

    /// Read from an "endscreen" object; none gives the defaults. A missing or mistyped value
    /// keeps its default.
    static std::shared_ptr<ZelEndscreen> create(const std::optional<JsonObject>& dict);

    bool isEnabled = false;
    /// The next video starts by itself when the countdown runs out.
    bool isCountdownEnabled = false;
    double countdown = 10.0;    // seconds
    std::int64_t template_ = 1; // stored only
    /// In document order; the first is the next video. None rather than an empty list.
    std::optional<std::vector<ZelEndscreenItem>> related;
    /// Held strongly.
    std::shared_ptr<ZelEndscreenDelegate> delegate;
    /// Set by the player when it builds the endscreen layer; the layer's replay control runs it.
    std::function<void()> onReplay;
};

} // namespace zel
