/*
 * Works through a queue with one request out at a time: `send` starts `next` when idle, and each
 * reply, whatever its outcome, calls `next` again until the queue is empty.
 */
#include "BeaconSender.hpp"

#include "zel/platform/Url.hpp"
#include "zel/platform/net/HttpLoader.hpp"

namespace zel::platform::ads {

bool isHttpUrl(const std::string& text) {
    const auto url = Url::parse(text);
    return url && url->isWebAddress();
}

void BeaconSender::send(const std::string& url) {
    if (!isHttpUrl(url))
        return;
    queue_.push_back(url);
    // While a request is out, its reply will reach the new entry; calling `next` here as well
    // would put two requests in flight.
    if (!busy_)
        next();
}

void BeaconSender::next() {
    if (queue_.empty()) {
        busy_ = false;
        return;
    }
    busy_ = true;
    HttpRequest request;
    request.url = queue_.front();
    queue_.pop_front();
    request.timeoutSeconds = 10.0;
    request.maxBodyBytes = 64 * 1024;
    // The sender lives while beacons are queued: the last one may outlive the ad.
    HttpLoader::shared()->send(std::move(request),
                               [self = shared_from_this()](HttpReply) { self->next(); });
}

} // namespace zel::platform::ads
