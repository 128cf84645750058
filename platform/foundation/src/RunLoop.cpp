#include "zel/platform/RunLoop.hpp"

#include "zel/platform/GLibRunLoop.hpp"

#include <mutex>

namespace zel::platform {

namespace {
std::mutex mainMutex;
std::shared_ptr<RunLoop> mainLoop;
} // namespace

std::shared_ptr<RunLoop> RunLoop::main() {
    std::lock_guard lock(mainMutex);
    if (!mainLoop)
        mainLoop = GLibRunLoop::create();
    return mainLoop;
}

void RunLoop::setMain(std::shared_ptr<RunLoop> loop) {
    std::shared_ptr<RunLoop> previous;
    {
        std::lock_guard lock(mainMutex);
        previous = std::move(mainLoop);
        mainLoop = std::move(loop);
    }
    // `previous` is released outside the lock: its destructor may post or join threads.
}

double currentTimeSeconds() {
    return RunLoop::main()->now();
}

} // namespace zel::platform
