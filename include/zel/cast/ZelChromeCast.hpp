#pragma once

#include "zel/cast/ZelCastButton.hpp"
#include "zel/platform/ui/Geometry.hpp"

#include <memory>
#include <optional>
#include <string>

namespace zel {

/// Casting for the whole process. `ZelPlayer::setup` starts it with the host's receiver
/// application id; every casting component then works on the one shared cast context.
class ZelChromeCast {
public:
    static std::shared_ptr<ZelChromeCast> sharedInstance();

    /// Starts the installed cast library for the receiver application (the default media
    /// receiver when none is given): discovery for that application, the device's volume
    /// buttons acting on the receiver, discovery started. From then on connections follow the
    /// shared context. Once per process: later calls, and calls while no cast library is
    /// installed, do nothing.
    static void setupChromeCast(const std::optional<std::string>& applicationID);

    /// A cast button with `frame` whose tap opens the dialog `dialog` makes; none before casting
    /// has started.
    std::shared_ptr<ZelCastButton> castButton(const platform::ui::Rect& frame,
                                              ZelCastButton::DialogMaker dialog) const;
};

} // namespace zel
