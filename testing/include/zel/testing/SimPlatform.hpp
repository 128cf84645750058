#pragma once

#include "zel/platform/Log.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"
#include "zel/testing/platform/ads/ScriptedAds.hpp"
#include "zel/testing/platform/av/SimMediaPlayer.hpp"
#include "zel/testing/platform/cast/SimCastLibrary.hpp"
#include "zel/testing/platform/net/FakeHttpLoader.hpp"

#include <memory>

namespace zel::test {

/// One object that wires the simulated platform for a test: a virtual main loop, a scripted
/// HTTP loader, the simulated media backend, scripted ads and the simulated cast library (its
/// context is set up by the component's start-up or by the test), installed the way a host
/// installs its services, plus an in-memory log and a simulated audio session. When it goes, every
/// service is removed again and the process-wide state a test may have touched is reset.
class SimPlatform {
public:
    SimPlatform();
    ~SimPlatform();
    SimPlatform(const SimPlatform&) = delete;
    SimPlatform& operator=(const SimPlatform&) = delete;

    platform::VirtualRunLoop& loop() { return *loop_; }
    platform::MemoryLogSink& log() { return *log_; }
    platform::FakeHttpLoader& http() { return *http_; }
    platform::cast::SimCastLibrary& cast() { return *cast_; }
    const std::shared_ptr<platform::av::SimMediaBackend>& media() const { return media_; }
    platform::ads::ScriptedAdsBackend& ads() { return *ads_; }

    /// Runs what is due now.
    void runUntilIdle() { loop_->runUntilIdle(); }
    /// Moves virtual time forward, running what falls due.
    void advance(double seconds) { loop_->advance(seconds); }
    double now() const { return loop_->now(); }

private:
    std::shared_ptr<platform::VirtualRunLoop> loop_;
    std::shared_ptr<platform::MemoryLogSink> log_;
    std::shared_ptr<platform::FakeHttpLoader> http_;
    std::shared_ptr<platform::av::SimMediaBackend> media_;
    std::shared_ptr<platform::cast::SimCastLibrary> cast_;
    std::shared_ptr<platform::ads::ScriptedAdsBackend> ads_;
};

} // namespace zel::test
