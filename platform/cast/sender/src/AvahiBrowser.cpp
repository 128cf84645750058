/*
 * Browses the local network for cast receivers through the Avahi daemon and reports each as it
 * appears and goes. A browse event for a new service starts a resolver, whose answer yields the
 * address and the TXT values handed to `found`; a removal is turned back into a device id for
 * `lost`. The callbacks share one `Impl`, passed to Avahi as their data pointer, and run from the
 * GLib context the cast sockets use. `start` has to run first, since the constructor only stores
 * the handlers.
 */
#include "AvahiBrowser.hpp"

#include "zel/platform/Log.hpp"
#include "zel/platform/cast/sender/CastSocket.hpp"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-glib/glib-watch.h>
#include <glib.h>

namespace zel::platform::cast::sender {

namespace {

constexpr const char* serviceType = "_googlecast._tcp";

void log(LogLevel level, const std::string& message) {
    if (auto sink = LogSink::shared())
        sink->write({"zel.platform", "cast.discovery", level, message});
}

/// A TXT value of the record, bounded and valid UTF-8; empty when missing.
std::string txtValue(AvahiStringList* txt, const char* key) {
    AvahiStringList* item = avahi_string_list_find(txt, key);
    if (!item)
        return {};
    char* name = nullptr;
    char* value = nullptr;
    size_t size = 0;
    std::string out;
    if (avahi_string_list_get_pair(item, &name, &value, &size) == 0 && value) {
        out.assign(value, std::min<size_t>(size, 256));
        if (!g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr))
            out.clear();
    }
    // The pair's name and value are copies allocated by Avahi, released here on every path past
    // the lookup; `avahi_free` accepts null.
    avahi_free(name);
    avahi_free(value);
    return out;
}

} // namespace

struct AvahiBrowser::Impl {
    AvahiBrowser* owner;
    AvahiGLibPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiServiceBrowser* browser = nullptr;
    /// Service instance name to the device id its record gave.
    std::map<std::string, std::string> devices;

    // Avahi can call this from inside `avahi_client_new`, before `impl->client` is assigned, so
    // the error is read from the `client` argument.
    static void clientEvent(AvahiClient* client, AvahiClientState state, void* data) {
        auto* impl = static_cast<Impl*>(data);
        if (state == AVAHI_CLIENT_FAILURE)
            log(LogLevel::info, std::string("multicast DNS discovery stopped: ") +
                                    avahi_strerror(avahi_client_errno(client)));
        (void)impl;
    }

    static void browseEvent(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                            AvahiBrowserEvent event, const char* name, const char* type,
                            const char* domain, AvahiLookupResultFlags, void* data) {
        auto* impl = static_cast<Impl*>(data);
        if (event == AVAHI_BROWSER_NEW && name) {
            // The resolver frees itself in its callback; freeing the client frees the rest.
            avahi_service_resolver_new(impl->client, interface, protocol, name, type, domain,
                                       AVAHI_PROTO_UNSPEC, static_cast<AvahiLookupFlags>(0),
                                       &Impl::resolved, impl);
        } else if (event == AVAHI_BROWSER_REMOVE && name) {
            const auto found = impl->devices.find(name);
            if (found == impl->devices.end())
                return;
            // Copied before the erase, which destroys the string `found` points to.
            const auto deviceID = found->second;
            impl->devices.erase(found);
            if (impl->owner->handlers_.lost)
                impl->owner->handlers_.lost(deviceID);
        } else if (event == AVAHI_BROWSER_FAILURE) {
            log(LogLevel::info, "multicast DNS browsing failed");
        }
    }

    static void resolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                         AvahiResolverEvent event, const char* name, const char*, const char*,
                         const char*, const AvahiAddress* address, uint16_t port,
                         AvahiStringList* txt, AvahiLookupResultFlags, void* data) {
        auto* impl = static_cast<Impl*>(data);
        if (event == AVAHI_RESOLVER_FOUND && name && address && port != 0) {
            char text[AVAHI_ADDRESS_STR_MAX] = {};
            avahi_address_snprint(text, sizeof text, address);
            CastDeviceAddress where{text, port, std::nullopt};
            std::string id = txtValue(txt, "id");
            // A record without an id is known by its instance name, cut to 256 bytes. For example,
            // "TV-1" with id "abc" is stored as "TV-1" to "abc", and its removal reports "abc";
            // without an id both events report "TV-1".
            if (id.empty())
                id = std::string(name).substr(0, 256);
            const std::string friendly = txtValue(txt, "fn");
            where.name = friendly.empty() ? std::optional<std::string>() : friendly;
            impl->devices[name] = id;
            if (impl->owner->handlers_.found)
                impl->owner->handlers_.found(id, friendly, txtValue(txt, "md"), where);
        }
        // Runs for failed lookups too, as each resolver serves one answer. It comes last because
        // the name, address and TXT list belong to the resolver.
        avahi_service_resolver_free(resolver);
    }
};

AvahiBrowser::AvahiBrowser(Handlers handlers) : handlers_(std::move(handlers)) {}

AvahiBrowser::~AvahiBrowser() {
    if (!impl_)
        return;
    // The client goes first, taking its browser and pending resolvers with it, because it still
    // uses the poll; `impl_` goes last, since the callbacks hold a pointer to it.
    if (impl_->client)
        avahi_client_free(impl_->client);
    if (impl_->poll)
        avahi_glib_poll_free(impl_->poll);
    delete impl_;
}

bool AvahiBrowser::start() {
    // A repeated call starts nothing new and repeats the first outcome. After a failure `impl_`
    // stays set, so there is no second attempt, and the destructor frees whatever was created.
    if (impl_)
        return impl_->browser != nullptr;
    impl_ = new Impl{this, nullptr, nullptr, nullptr, {}};
    impl_->poll = avahi_glib_poll_new(CastSocket::mainContext(), G_PRIORITY_DEFAULT);
    int error = 0;
    impl_->client =
        avahi_client_new(avahi_glib_poll_get(impl_->poll), static_cast<AvahiClientFlags>(0),
                         &Impl::clientEvent, impl_, &error);
    if (!impl_->client) {
        log(LogLevel::info, std::string("no multicast DNS discovery (") + avahi_strerror(error) +
                                "); only listed devices are offered");
        return false;
    }
    impl_->browser = avahi_service_browser_new(
        impl_->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, serviceType, nullptr,
        static_cast<AvahiLookupFlags>(0), &Impl::browseEvent, impl_);
    if (!impl_->browser) {
        log(LogLevel::info, std::string("no multicast DNS discovery (") +
                                avahi_strerror(avahi_client_errno(impl_->client)) + ")");
        return false;
    }
    return true;
}

} // namespace zel::platform::cast::sender
