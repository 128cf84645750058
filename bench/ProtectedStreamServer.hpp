#pragma once

// The demo's stream (AES-128, keys from the key service) and what a player needs around it,
// on one loopback server, for the benchmarks that play it for a while: a configuration naming
// the stream and its key service, the service's certificate, token and licence routes, and a
// copy of the playlist that names its key over plain http, for a bare playbin3.

#include "zel/testing/media/ClearKeyService.hpp"
#include "zel/testing/media/HlsAesTestMedia.hpp"

#include <httplib.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace zel::bench {

class ProtectedStreamServer {
public:
    static constexpr const char* viewerAuthorization = "Bearer bench-viewer";

    ProtectedStreamServer() {
        // Without it every reused connection waits for the client's delayed ACK between the
        // header write and the body write of each answer (about 40 ms on loopback).
        server_.set_tcp_nodelay(true);
        const auto& media = zel::test::HlsAesTestMedia::folder();
        server_.set_mount_point("/protected", media.string());
        port_ = server_.bind_to_any_port("127.0.0.1");
        const auto base = url("");
        const std::string config =
            R"({"videoid":4711,"title":"Bench","autoplay":true,"streamUrl":")" + base +
            R"(/protected/aes/index.m3u8","drmData":{"enabled":true,"provider":"verimatrix",)"
            R"("tokenUrl":")" +
            base + R"(/token","licenseType":{"fairplay":{"certificate":")" + base +
            R"(/fairplay/certificate","licenseAcquisitionUrl":")" + base +
            R"(/fairplay/license?token="}}}})";
        server_.Get("/protected.json", [config](const httplib::Request&, httplib::Response& res) {
            res.set_content(config, "application/json");
        });
        server_.Get("/fairplay/certificate",
                    [this](const httplib::Request&, httplib::Response& res) {
                        answer(res, keys_.certificate());
                    });
        server_.Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
            answer(res, keys_.token(req.has_header("authorization")
                                        ? std::optional(req.get_header_value("authorization"))
                                        : std::nullopt));
        });
        server_.Post("/fairplay/license",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         answer(res, keys_.licence(req.get_param_value("token"), req.body));
                     });
        std::ifstream in(media / "aes" / "index.m3u8", std::ios::binary);
        std::string playlist{std::istreambuf_iterator<char>(in), {}};
        const std::string skd = "skd://" + zel::test::HlsAesTestMedia::contentId();
        for (auto at = playlist.find(skd); at != std::string::npos; at = playlist.find(skd))
            playlist.replace(at, skd.size(), base + "/floorkey");
        server_.Get("/protected/aes/floor.m3u8",
                    [playlist](const httplib::Request&, httplib::Response& res) {
                        res.set_content(playlist, "application/vnd.apple.mpegurl");
                    });
        const auto& key = zel::test::HlsAesTestMedia::key();
        server_.Get("/floorkey", [key = std::string(key.begin(), key.end())](
                                     const httplib::Request&, httplib::Response& res) {
            res.set_content(key, "application/octet-stream");
        });
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~ProtectedStreamServer() {
        server_.stop();
        thread_.join();
    }
    ProtectedStreamServer(const ProtectedStreamServer&) = delete;
    ProtectedStreamServer& operator=(const ProtectedStreamServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    /// The player's configuration: the stream and its key service.
    std::string configUrl() const { return url("/protected.json"); }
    /// The same stream for a bare playbin3: its playlist names the key over http.
    std::string floorStreamUrl() const { return url("/protected/aes/floor.m3u8"); }

private:
    static void answer(httplib::Response& res, const zel::test::ClearKeyService::Reply& reply) {
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType);
    }

    httplib::Server server_;
    zel::test::ClearKeyService keys_{zel::test::HlsAesTestMedia::key(), viewerAuthorization,
                                     "bench-key-token"};
    std::thread thread_;
    int port_ = 0;
};

} // namespace zel::bench
