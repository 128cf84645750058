#pragma once

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/SerialQueue.hpp"

#include <memory>

namespace zel::platform {

/// A serial queue that runs its blocks on a run loop: deterministic under a virtual loop.
class LoopSerialQueue : public SerialQueue {
public:
    LoopSerialQueue(std::string label, std::weak_ptr<RunLoop> loop)
        : label_(std::move(label)), loop_(std::move(loop)) {}

    void async(std::function<void()> block) override {
        if (auto loop = loop_.lock())
            loop->post(std::move(block));
    }
    const std::string& label() const override { return label_; }

private:
    std::string label_;
    std::weak_ptr<RunLoop> loop_;
};

} // namespace zel::platform
