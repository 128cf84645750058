#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace zel::demo {

/// The demo's own backend on 127.0.0.1: the HLS media, the configuration document and the
/// heartbeat and event-status services the document names.
class DemoServer {
public:
    DemoServer(std::filesystem::path mediaFolder, std::string configTemplate);
    ~DemoServer();
    std::string baseUrl() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zel::demo
