#pragma once

// Included once by each example program that may open a window.

#include "zel/ZelPlatformServices.hpp"

#include <cstdlib>

// GLib's, GStreamer's and GTK's own leaks are suppressed by tests/lsan.supp; their frames
// inside the system libraries (no frame pointers) are only seen with the slow unwinder.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

#if defined(__SANITIZE_ADDRESS__)
// The slow unwinder above deadlocks with the LLVM JIT of Mesa's software OpenGL (llvmpipe)
// when GTK draws with it: a sanitized build draws with GTK's Cairo renderer unless told.
[[maybe_unused]] const bool zelCairoRendererUnderSanitizer = [] {
    setenv("GSK_RENDERER", "cairo", 0);
    return true;
}();
#elif defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer the display keeps OpenGL out altogether: GLX and Mesa's software driver
// are not instrumented, take their locks around X11's in an order TSan reports, and the driver
// is unloaded again, which TSan cannot take for a library it ignores.
[[maybe_unused]] const bool zelNoOpenGlUnderThreadSanitizer = [] {
    setenv("GSK_RENDERER", "cairo", 0);
    setenv("GDK_DEBUG", "gl-disable", 0);
    return true;
}();
#endif

/// The end of a program that played: every pipeline stops while the main loop can still take
/// what it posts, then the platform goes (`ZelPlatformServices::uninstall`). Returns `code`.
inline int finishPlatform(int code) {
    zel::ZelPlatformServices::uninstall();
    return code;
}
