/*
 * Installs simulated services as the shared ones for as long as the object lives and clears them
 * on destruction. The slots are shared, so of two objects alive together, the first destroyed
 * clears them for both.
 */
#include "zel/testing/SimPlatform.hpp"

#include "zel/ZelPlatformServices.hpp"
#include "zel/platform/NotificationCenter.hpp"
#include "zel/testing/platform/av/SimAudioSession.hpp"

namespace zel::test {

// http_ is built from loop_, so loop_ has to be declared before it.
SimPlatform::SimPlatform()
    : loop_(platform::VirtualRunLoop::create()), log_(std::make_shared<platform::MemoryLogSink>()),
      http_(std::make_shared<platform::FakeHttpLoader>(loop_)),
      media_(platform::av::SimMediaBackend::create()),
      cast_(std::make_shared<platform::cast::SimCastLibrary>()),
      ads_(std::make_shared<platform::ads::ScriptedAdsBackend>()) {
    platform::LogSink::setShared(log_);
    ZelPlatformServices::install({loop_, http_, media_, ads_, cast_});
    platform::av::AudioSession::setShared(std::make_shared<platform::av::SimAudioSession>());
}

SimPlatform::~SimPlatform() {
    ZelPlatformServices::uninstall();
    platform::av::AudioSession::setShared(nullptr);
    platform::NotificationCenter::defaultCenter().reset();
    platform::LogSink::setShared(nullptr);
}

} // namespace zel::test
