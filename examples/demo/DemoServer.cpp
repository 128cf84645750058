#include "DemoServer.hpp"
#include "zel/testing/media/ClearKeyService.hpp"
#include "zel/testing/media/HlsAesTestMedia.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string_view>
#include <thread>

namespace zel::demo {

namespace {

/// The sample names hosts of its own; here they all become this server.
std::string pointAt(std::string document, const std::string& base) {
    for (const std::string host :
         {"https://api.example.com", "https://images.example.com", "https://ads.example.com",
          "https://drm.example.com", "https://cdn.example.com", "https://www.example.com"}) {
        for (auto at = document.find(host); at != std::string::npos; at = document.find(host))
            document.replace(at, host.size(), base);
    }
    const std::string stream = "http://127.0.0.1:8080/vod/master.m3u8";
    for (auto at = document.find(stream); at != std::string::npos; at = document.find(stream))
        document.replace(at, stream.size(), base + "/media/alt/master.m3u8");
    return document;
}

/// A token in the shape a CDN hands out: expiry, path and signature, "=" and "~" included.
std::string makeToken() {
    std::random_device random;
    char signature[17];
    std::snprintf(signature, sizeof signature, "%08x%08x", random(), random());
    const auto expiry = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count() +
                        300;
    return "exp=" + std::to_string(expiry) + "~acl=/media/*~hmac=" + signature;
}

constexpr const char* masterPlaylist = "/protected/aes-alt/master.m3u8";

/// The value of the query item `name` as it was sent, escapes and all: a CDN's edge checks the
/// token's bytes as its service issued them, not a decoded reading of them.
std::optional<std::string> sentQueryValue(const std::string& target, const std::string& name) {
    const auto question = target.find('?');
    if (question == std::string::npos)
        return std::nullopt;
    const auto query = std::string_view(target).substr(question + 1);
    for (std::size_t start = 0; start <= query.size();) {
        const auto end = std::min(query.find('&', start), query.size());
        const auto item = query.substr(start, end - start);
        if (item.starts_with(name + "="))
            return std::string(item.substr(name.size() + 1));
        start = end + 1;
    }
    return std::nullopt;
}

void answer(httplib::Response& res, const zel::test::ClearKeyService::Reply& reply) {
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
}

std::string vastDocument(const std::string& base, const std::string& slot) {
    const auto beacon = base + "/vast/beacon/" + slot + "/";
    std::string tracking;
    for (const char* event : {"start", "firstQuartile", "midpoint", "thirdQuartile", "complete"})
        tracking +=
            std::string("<Tracking event=\"") + event + "\">" + beacon + event + "</Tracking>";
    return R"(<?xml version="1.0" encoding="UTF-8"?><VAST version="3.0"><Ad id="demo-)" + slot +
           R"("><InLine><AdSystem>demo</AdSystem><AdTitle>Demo ad</AdTitle><Impression>)" + beacon +
           R"(impression</Impression><Creatives><Creative><Linear>)" +
           R"(<Duration>00:00:03</Duration><TrackingEvents>)" + tracking +
           R"(</TrackingEvents><MediaFiles><MediaFile delivery="streaming" )" +
           R"(type="application/x-mpegURL">)" + base +
           R"(/admedia/ad/index.m3u8</MediaFile></MediaFiles></Linear></Creative></Creatives>)" +
           R"(</InLine></Ad></VAST>)";
}

std::string readImage(const std::string& name) {
    std::string path = ZEL_EXAMPLES_DIR "/demo/images/";
    path += name;
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

struct DemoServer::Impl {
    httplib::Server server;
    std::unique_ptr<zel::test::ClearKeyService> keys;
    std::thread thread;
    int port = 0;
};

DemoServer::DemoServer(std::filesystem::path mediaFolder, std::filesystem::path protectedFolder,
                       std::filesystem::path adMediaFolder, std::string configTemplate)
    : impl_(std::make_unique<Impl>()) {
    auto& server = impl_->server;
    server.set_mount_point("/media", mediaFolder.string());
    server.set_mount_point("/protected", protectedFolder.string());
    server.set_mount_point("/admedia", adMediaFolder.string());
    // Answers go out as a header write and a body write; with Nagle on, a reused connection
    // holds the body until the client's delayed ACK (about 40 ms).
    server.set_tcp_nodelay(true);
    // The server library keeps an idle kept-alive connection open for five seconds after its
    // answer, and stopping waits for it: the player's HTTP client keeps its connections to us
    // until the platform goes, which is after the server stopped. Each connection closes after
    // its answer, so the demo ends as soon as the player let go.
    server.set_keep_alive_max_count(1);
    impl_->port = server.bind_to_any_port("127.0.0.1");
    const auto base = baseUrl();
    auto document = pointAt(std::move(configTemplate), base);
    const auto token = makeToken();
    // The stream plays only with the token the token service hands out.
    server.set_pre_routing_handler([token](const httplib::Request& req, httplib::Response& res) {
        if (req.path != masterPlaylist || sentQueryValue(req.target, "hdnea") == token)
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 403;
        return httplib::Server::HandlerResponse::Handled;
    });
    // Stream access for the one viewer the sample names: the service points at the token
    // endpoint, which makes the stream URL.
    server.Post("/streamaccess/4711", [base](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("authorization") != viewerAuthorization) {
            res.status = 403;
            res.set_content(R"({"code":207,"status":"error","message":"Please sign in again."})",
                            "application/json");
            return;
        }
        res.set_content(R"({"code":0,"status":"ok","data":{"stream-access":[")" + base +
                            R"(/token/4711"]}})",
                        "application/json");
    });
    server.Get("/token/4711", [base, token](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<?xml version="1.0" encoding="UTF-8"?><data><token status="0" auth=")" +
                            token + R"(" url=")" + base + masterPlaylist + R"("/></data>)",
                        "application/xml");
    });
    // The key service of the protected stream: certificate, a token for the viewer, and the
    // licence, which carries the key only for that token.
    impl_->keys = std::make_unique<zel::test::ClearKeyService>(zel::test::HlsAesTestMedia::key(),
                                                               viewerAuthorization, makeToken());
    auto* keys = impl_->keys.get();
    server.Get("/fairplay/certificate", [keys](const httplib::Request&, httplib::Response& res) {
        answer(res, keys->certificate());
    });
    server.Post("/token", [keys](const httplib::Request& req, httplib::Response& res) {
        answer(res, keys->token(req.has_header("authorization")
                                    ? std::optional(req.get_header_value("authorization"))
                                    : std::nullopt));
    });
    server.Post("/fairplay/license", [keys](const httplib::Request& req, httplib::Response& res) {
        answer(res, keys->licence(req.get_param_value("token"), req.body));
    });
    server.Get("/config.json", [document](const httplib::Request&, httplib::Response& res) {
        res.set_content(document, "application/json");
    });
    server.Post("/heartbeat/init", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"data":"demo-ticket"})", "application/json");
    });
    server.Get("/heartbeat/init", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"data":"demo-ticket"})", "application/json");
    });
    // The viewer's session token for a cast receiver, asked for when the session is handed over.
    for (const char* method : {"GET", "POST"}) {
        auto reply = [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"data":"demo-cast-session"})", "application/json");
        };
        if (std::string(method) == "GET")
            server.Get("/heartbeat/token", reply);
        else
            server.Post("/heartbeat/token", reply);
    }
    server.Post("/heartbeat/validate",
                [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // The sample's pictures: the event's poster (also the related videos' tiles) and the
    // watermark logo.
    const std::pair<const char*, const char*> pictures[] = {{"/final.jpg", "poster.jpg"},
                                                            {"/4712.jpg", "poster.jpg"},
                                                            {"/4713.jpg", "poster.jpg"},
                                                            {"/watermark.png", "watermark.png"}};
    for (const auto& [path, file] : pictures) {
        std::string type = std::string(file).ends_with(".png") ? "image/png" : "image/jpeg";
        server.Get(
            path, [bytes = readImage(file), type](const httplib::Request&, httplib::Response& res) {
                res.set_content(bytes, type);
            });
    }
    // One linear ad per slot of the sample, each on the generated creative, with its beacons.
    for (const std::string slot : {"pre", "mid", "post"}) {
        server.Get("/vast/" + slot + ".xml",
                   [base, slot](const httplib::Request&, httplib::Response& res) {
                       res.set_content(vastDocument(base, slot), "application/xml");
                   });
    }
    server.Get(R"(/vast/beacon/.*)",
               [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.Get("/events/4711/status", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"isLive":true,"isDelivered":true})", "application/json");
    });
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
}

DemoServer::~DemoServer() {
    impl_->server.stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

std::string DemoServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

} // namespace zel::demo
