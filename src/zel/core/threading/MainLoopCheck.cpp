/*
 * Returns at once on the main loop's thread; on another thread it prints the entry point's name
 * and aborts.
 */
#include "zel/core/threading/MainLoopCheck.hpp"

#include "zel/platform/RunLoop.hpp"

#include <cstdio>
#include <cstdlib>

namespace zel {

void assertOnMainLoop(const char* entryPoint) {
    if (platform::RunLoop::main()->isLoopThread())
        return;
    std::fprintf(stderr, "zelplayer: %s called off the main loop\n", entryPoint);
    std::abort();
}

} // namespace zel
