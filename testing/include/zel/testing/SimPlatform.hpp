#pragma once

#include "zel/platform/Log.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"
#include "zel/testing/platform/net/FakeHttpLoader.hpp"

#include <memory>

namespace zel::test {

/// One object that wires the simulated platform for a test: a virtual main loop, a scripted
/// HTTP loader and an in-memory log. It installs them as the process's shared instances and
/// restores the defaults when it goes.
class SimPlatform {
public:
    SimPlatform();
    ~SimPlatform();
    SimPlatform(const SimPlatform&) = delete;
    SimPlatform& operator=(const SimPlatform&) = delete;

    platform::VirtualRunLoop& loop() { return *loop_; }
    platform::MemoryLogSink& log() { return *log_; }
    platform::FakeHttpLoader& http() { return *http_; }

    /// Runs what is due now.
    void runUntilIdle() { loop_->runUntilIdle(); }
    /// Moves virtual time forward, running what falls due.
    void advance(double seconds) { loop_->advance(seconds); }
    double now() const { return loop_->now(); }

private:
    std::shared_ptr<platform::VirtualRunLoop> loop_;
    std::shared_ptr<platform::MemoryLogSink> log_;
    std::shared_ptr<platform::FakeHttpLoader> http_;
};

} // namespace zel::test
