/*
 * Answers requests with files from a folder and spoils the reply when a fault is registered for
 * the path. The constructor installs one fallback handler, which builds the healthy reply first,
 * then asks the fault table whether this request must fail and alters the reply to suit. The
 * handler and this object share ownership of that table. Its mutex is needed because handlers run
 * on server threads while a test injects or clears faults.
 */
#include "zel/testing/FaultInjectingServer.hpp"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

namespace zel::test {

namespace {

// Long enough to outlast any test; the server cuts the wait short when it stops.
constexpr double kStallSeconds = 600.0;

// A star at the end makes the pattern a prefix: "/seg*" matches "/seg1.ts". A star elsewhere is
// compared literally.
bool matches(const std::string& pattern, const std::string& path) {
    if (!pattern.empty() && pattern.back() == '*')
        return path.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    return pattern == path;
}

} // namespace

struct FaultInjectingServer::Faults {
    struct Entry {
        Fault fault;
        // Requests that matched the pattern so far.
        std::size_t seen = 0;
    };
    std::mutex mutex;
    std::map<std::string, Entry> byPattern;
    // Counts requests that got a fault, not those that merely matched; clear() leaves it as it is.
    std::size_t faultyRequests = 0;

    /// The fault that applies to this request of `path`, counting it.
    std::optional<Fault> take(const std::string& path) {
        std::lock_guard lock(mutex);
        std::optional<Fault> found;
        for (auto& [pattern, entry] : byPattern) {
            // The count rises before `found` is looked at, so overlapping patterns each keep their
            // own count. With afterRequests 2, requests one and two pass and the third fails.
            if (!matches(pattern, path) || ++entry.seen <= entry.fault.afterRequests || found)
                continue;
            found = entry.fault;
        }
        if (found)
            ++faultyRequests;
        return found;
    }
};

FaultInjectingServer::FaultInjectingServer(std::filesystem::path folder)
    : faults_(std::make_shared<Faults>()) {
    server_.setFallback([folder = std::move(folder),
                         faults = faults_](const RecordedRequest& request) {
        // The leading slash is dropped because joining an absolute path would replace the folder.
        const auto file = folder / request.path.substr(1);
        if (request.path.find("..") != std::string::npos || !std::filesystem::is_regular_file(file))
            return ScriptedReply::withStatus(404, "missing");
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const bool playlist = file.extension() == ".m3u8";
        auto reply = ScriptedReply::withStatus(
            200, text.str(),
            {{"Content-Type", playlist ? "application/vnd.apple.mpegurl" : "video/mp2t"}});
        // Asked only once the file is known to exist, so a 404 uses up no fault.
        const auto fault = faults->take(request.path);
        if (!fault)
            return reply;
        switch (fault->kind) {
        case MediaFault::status:
            return ScriptedReply::withStatus(fault->status, "failing on purpose");
        case MediaFault::stall: {
            // Silent until the server stops; then a gateway's time-out, as a CDN edge gives.
            auto silent = ScriptedReply::withStatus(504, "gave up waiting");
            silent.delaySeconds = kStallSeconds;
            return silent;
        }
        case MediaFault::truncate:
            reply.cutAfterBytes = reply.body.size() / 2;
            return reply;
        case MediaFault::reset:
            reply.cutAfterBytes = reply.body.size() / 2;
            reply.resetAfterCut = true;
            return reply;
        case MediaFault::redirectLoop:
            // The target is the requested path itself, so a client that follows it comes straight
            // back.
            return ScriptedReply::withStatus(302, "", {{"Location", request.path}});
        case MediaFault::drip:
            reply.dripPieces = 8;
            reply.dripPauseSeconds = 0.1;
            return reply;
        case MediaFault::garbage:
            // The length stays the same, so only the content is wrong.
            reply.body = std::string(reply.body.size(), '\x5a');
            return reply;
        }
        return reply;
    });
}

FaultInjectingServer::~FaultInjectingServer() = default;

void FaultInjectingServer::inject(const std::string& path, Fault fault) {
    std::lock_guard lock(faults_->mutex);
    // Injecting again for the same pattern replaces the fault and restarts its count.
    faults_->byPattern[path] = {fault, 0};
}

void FaultInjectingServer::clear() {
    std::lock_guard lock(faults_->mutex);
    faults_->byPattern.clear();
}

std::string FaultInjectingServer::url(const std::string& path) const {
    return server_.url(path);
}

std::size_t FaultInjectingServer::faultyRequestCount() const {
    std::lock_guard lock(faults_->mutex);
    return faults_->faultyRequests;
}

} // namespace zel::test
