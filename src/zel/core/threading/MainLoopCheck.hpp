#pragma once

namespace zel {

/// Stops the process at a call from a thread other than the main loop's. The component keeps
/// no locks around its state, so such a call would race with everything it touches; debug
/// builds catch it at the door instead of as a rare corruption later.
void assertOnMainLoop(const char* entryPoint);

} // namespace zel

#ifdef NDEBUG
#define ZEL_ASSERT_MAIN_LOOP() ((void)0)
#else
#define ZEL_ASSERT_MAIN_LOOP() ::zel::assertOnMainLoop(__func__)
#endif
