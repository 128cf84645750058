#include "zel/testing/SimPlatform.hpp"

namespace zel::test {

SimPlatform::SimPlatform()
    : loop_(platform::VirtualRunLoop::create()), log_(std::make_shared<platform::MemoryLogSink>()),
      http_(std::make_shared<platform::FakeHttpLoader>(loop_)) {
    platform::RunLoop::setMain(loop_);
    platform::LogSink::setShared(log_);
    platform::HttpLoader::setShared(http_);
    cast_ = platform::cast::SimCastLibrary::install();
    ads_ = platform::ads::ScriptedAdsBackend::install();
}

SimPlatform::~SimPlatform() {
    platform::ads::AdsBackend::setShared(nullptr);
    platform::cast::CastLibrary::setShared(nullptr);
    platform::HttpLoader::setShared(nullptr);
    platform::LogSink::setShared(nullptr);
    platform::RunLoop::setMain(nullptr);
}

} // namespace zel::test
