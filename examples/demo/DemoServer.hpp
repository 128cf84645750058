#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace zel::demo {

/// The demo's own backend on 127.0.0.1: the HLS media, the configuration document and its
/// pictures, the stream-access and token services that turn the document's input into the
/// stream URL, the key service of the protected stream, the VAST ad tags with their ad media
/// and tracking beacons, and the heartbeat and event-status services the document names.
class DemoServer {
public:
    /// What the bundled sample sends to the stream-access service, and what the demo host
    /// hands the key service.
    static constexpr const char* viewerAuthorization = "Bearer demo-viewer-4711";

    /// `protectedFolder`: the AES-128 stream whose keys only the key service hands out.
    DemoServer(std::filesystem::path mediaFolder, std::filesystem::path protectedFolder,
               std::filesystem::path adMediaFolder, std::string configTemplate);
    ~DemoServer();
    std::string baseUrl() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zel::demo
