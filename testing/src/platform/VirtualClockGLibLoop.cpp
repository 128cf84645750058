/*
 * Joins two loops under one interface: posted blocks, serial queues and I/O run on a GLib loop,
 * while delays, timers and now() belong to a virtual clock. Only advance moves that clock, so a
 * timer does not fire during runUntil merely because real time passes. In turn, advance does not
 * run the GLib loop, so blocks posted by a timer wait for the next run of it.
 */
#include "zel/testing/platform/VirtualClockGLibLoop.hpp"

#include "zel/platform/GLibRunLoop.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <glib.h>

namespace zel::platform {

std::shared_ptr<VirtualClockGLibLoop> VirtualClockGLibLoop::create() {
    return std::shared_ptr<VirtualClockGLibLoop>(new VirtualClockGLibLoop());
}

// GIO delivers to the thread's default context, which is the process's default one unless a
// GLib main loop pushed its own: the I/O side runs that one.
VirtualClockGLibLoop::VirtualClockGLibLoop()
    : io_(GLibRunLoop::create(g_main_context_default())), clock_(VirtualRunLoop::create()) {}

VirtualClockGLibLoop::~VirtualClockGLibLoop() = default;

void VirtualClockGLibLoop::post(Block block) {
    io_->post(std::move(block));
}

// Even a delay of 0 goes to the virtual clock: the block waits for advance, where advance(0) is
// enough.
void VirtualClockGLibLoop::postAfter(double seconds, Block block) {
    clock_->postAfter(seconds, std::move(block));
}

std::shared_ptr<Timer> VirtualClockGLibLoop::scheduleTimer(double interval, bool repeats,
                                                           std::function<void(Timer&)> action) {
    return clock_->scheduleTimer(interval, repeats, std::move(action));
}

double VirtualClockGLibLoop::now() const {
    return clock_->now();
}

bool VirtualClockGLibLoop::isLoopThread() const {
    return io_->isLoopThread();
}

std::shared_ptr<SerialQueue> VirtualClockGLibLoop::makeSerialQueue(std::string label) {
    return io_->makeSerialQueue(std::move(label));
}

void VirtualClockGLibLoop::advance(double seconds) {
    clock_->advance(seconds);
}

// The timeout counts real seconds. A condition that hangs on a timer needs an advance to become
// true.
bool VirtualClockGLibLoop::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
    return io_->runUntil(done, realTimeoutSeconds);
}

GMainContext* VirtualClockGLibLoop::context() const {
    return io_->context();
}

} // namespace zel::platform
