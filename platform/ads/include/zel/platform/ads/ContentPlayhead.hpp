#pragma once

namespace zel::platform::ads {

/// Tells the ads SDK where the content stands, in seconds.
class ContentPlayhead {
public:
    virtual ~ContentPlayhead() = default;
    virtual double currentTime() const = 0;
};

} // namespace zel::platform::ads
