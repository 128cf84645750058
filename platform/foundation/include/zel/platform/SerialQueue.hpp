#pragma once

#include <functional>
#include <string>

namespace zel::platform {

/// Runs blocks one after another, in order, off the caller's stack.
class SerialQueue {
public:
    virtual ~SerialQueue() = default;
    virtual void async(std::function<void()> block) = 0;
    virtual const std::string& label() const = 0;
};

} // namespace zel::platform
