#pragma once

#include "zel/platform/SerialQueue.hpp"

#include <memory>
#include <thread>

namespace zel::platform {

/// A serial queue with a worker thread of its own. The destructor lets the worker finish what
/// is queued, then joins it.
class ThreadSerialQueue : public SerialQueue {
public:
    explicit ThreadSerialQueue(std::string label);
    ~ThreadSerialQueue() override;

    void async(std::function<void()> block) override;
    const std::string& label() const override { return label_; }

private:
    struct State;
    std::string label_;
    // Shared with the worker, so a block that drops the last hold on the queue does not pull
    // the queue's state from under its own thread.
    std::shared_ptr<State> state_;
    std::thread worker_;
};

} // namespace zel::platform
