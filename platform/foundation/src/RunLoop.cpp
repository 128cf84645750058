/*
 * Keeps the process-wide main run loop behind a mutex and passes work and clock queries on to it.
 */
#include "zel/platform/RunLoop.hpp"

#include <mutex>
#include <stdexcept>

namespace zel::platform {

namespace {
std::mutex mainMutex;
std::shared_ptr<RunLoop> mainLoop;
} // namespace

std::shared_ptr<RunLoop> RunLoop::main() {
    std::lock_guard lock(mainMutex);
    // currentTimeSeconds goes through here as well, so it throws too until setMain has installed a
    // loop.
    if (!mainLoop)
        throw std::logic_error("no main loop installed: see zel::ZelPlatformServices::install");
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

void RunLoop::postToMain(Block block) {
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(mainMutex);
        loop = mainLoop;
    }
    // Posting happens outside the lock, on a reference of its own. Without a main loop the block
    // is dropped silently, where `main` would throw.
    if (loop)
        loop->post(std::move(block));
}

double currentTimeSeconds() {
    return RunLoop::main()->now();
}

} // namespace zel::platform
