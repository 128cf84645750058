#pragma once

// Marks for ThreadSanitizer where work or data passes between threads through GLib or
// GStreamer. Their mutexes, queues and atomics are not instrumented, so the ordering they give
// (a post to the main loop, a bus message, a pad's stream lock) is invisible to it: the sender
// releases on an address just before the hand-off, the receiver acquires on the same address
// once it has the work. Outside a ThreadSanitizer build both are empty.
//
// ZEL_HAND_OFF_RELEASE(p): everything this thread did before is visible to whoever acquires p.
// ZEL_HAND_OFF_ACQUIRE(p): sees everything done before any release on p.

#if defined(__SANITIZE_THREAD__)
#define ZEL_HAND_OFF_ANNOTATED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEL_HAND_OFF_ANNOTATED 1
#endif
#endif

#if defined(ZEL_HAND_OFF_ANNOTATED)
extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}
#define ZEL_HAND_OFF_RELEASE(address)                                                              \
    __tsan_release(const_cast<void*>(static_cast<const volatile void*>(address)))
#define ZEL_HAND_OFF_ACQUIRE(address)                                                              \
    __tsan_acquire(const_cast<void*>(static_cast<const volatile void*>(address)))
#else
#define ZEL_HAND_OFF_RELEASE(address) static_cast<void>(0)
#define ZEL_HAND_OFF_ACQUIRE(address) static_cast<void>(0)
#endif
