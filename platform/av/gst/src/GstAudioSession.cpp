#include "GstAudioSession.hpp"

#include "GstRefTraits.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ThreadHandOff.hpp"

#include <gst/gst.h>

#include <algorithm>
#include <utility>

namespace zel::platform::av {

// What the providers' threads share with the session on the main loop. Each message is one
// read of the device list there: they are few, and a read that finds nothing new tells
// nothing. (A read skipped while one is pending would be lost for good if that one went to a
// loop not yet installed: a backend is made before the services are installed.)
struct GstAudioSession::Shared {
    // Touched on the main loop only.
    GstAudioSession* owner = nullptr;
};

namespace {

using SharedPtr = std::shared_ptr<GstAudioSession::Shared>;

void deleteSharedBox(gpointer data) {
    ZEL_HAND_OFF_ACQUIRE(data);
    delete static_cast<SharedPtr*>(data);
}

std::string textField(const GstStructure* properties, const char* name) {
    const char* value = properties ? gst_structure_get_string(properties, name) : nullptr;
    return value ? value : "";
}

AudioPortType portType(const GstStructure* properties) {
    const auto bus = textField(properties, "device.bus");
    const auto api = textField(properties, "device.api");
    if (bus == "bluetooth" || api.rfind("bluez", 0) == 0)
        return AudioPortType::bluetoothA2DP;
    if (bus == "usb")
        return AudioPortType::usbAudio;
    const auto formFactor = textField(properties, "device.form_factor");
    if (formFactor == "headphone" || formFactor == "headset" || formFactor == "hands-free")
        return AudioPortType::headphones;
    return AudioPortType::builtInSpeaker;
}

// The display name alone may repeat (two outputs of one description); the provider's own name
// of the device, where it has one, tells them apart.
std::string deviceId(GstDevice* device, const std::string& name) {
    std::string id = name;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar* internal = nullptr;
        g_object_get(device, "internal-name", &internal, nullptr);
        if (internal)
            id += std::string("\n") + internal;
        g_free(internal);
    }
    return id;
}

} // namespace

std::shared_ptr<GstAudioSession> GstAudioSession::start() {
    return std::shared_ptr<GstAudioSession>(new GstAudioSession());
}

GstAudioSession::GstAudioSession() : shared_(std::make_shared<Shared>()) {
    gst_init(nullptr, nullptr);
    shared_->owner = this;
    auto* monitor = gst_device_monitor_new();
    if (!monitor)
        return;
    if (g_object_is_floating(monitor))
        gst_object_ref_sink(monitor);
    monitor_ = GstRef<GstDeviceMonitor>::adopt(monitor);
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);

    auto bus = GstRef<GstBus>::adopt(gst_device_monitor_get_bus(monitor));
    auto* box = new SharedPtr(shared_);
    ZEL_HAND_OFF_RELEASE(box);
    gst_bus_set_sync_handler(
        bus.get(),
        [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
            // DROP hands the message's reference to this handler.
            auto owned = GstRef<GstMessage>::adopt(message);
            switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_DEVICE_ADDED:
            case GST_MESSAGE_DEVICE_REMOVED:
            case GST_MESSAGE_DEVICE_CHANGED:
                break;
            default:
                return GST_BUS_DROP;
            }
            ZEL_HAND_OFF_ACQUIRE(data);
            std::weak_ptr<Shared> weak = *static_cast<SharedPtr*>(data);
            RunLoop::postToMain([weak] {
                auto shared = weak.lock();
                if (shared && shared->owner)
                    shared->owner->devicesChanged();
            });
            return GST_BUS_DROP;
        },
        box, deleteSharedBox);

    // A provider that cannot start (no sound server) lists nothing; the others still do.
    gst_device_monitor_start(monitor);
    auto listing = readDevices();
    listedIds_ = std::move(listing.ids);
    defaultId_ = std::move(listing.defaultId);
    setInitialRoute(std::move(listing.route));
}

GstAudioSession::~GstAudioSession() {
    shared_->owner = nullptr;
    if (!monitor_)
        return;
    gst_device_monitor_stop(monitor_.get());
    auto bus = GstRef<GstBus>::adopt(gst_device_monitor_get_bus(monitor_.get()));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
}

GstAudioSession::Listing GstAudioSession::readDevices() const {
    Listing listing;
    if (!monitor_)
        return listing;
    struct Entry {
        std::string id;
        AudioPortDescription port;
        bool isDefault = false;
    };
    std::vector<Entry> entries;
    GList* devices = gst_device_monitor_get_devices(monitor_.get());
    for (GList* each = devices; each; each = each->next) {
        auto* device = static_cast<GstDevice*>(each->data);
        gchar* name = gst_device_get_display_name(device);
        GstStructure* properties = gst_device_get_properties(device);
        Entry entry;
        entry.port.portName = name ? name : "";
        entry.port.portType = portType(properties);
        entry.id = deviceId(device, entry.port.portName);
        gboolean isDefault = FALSE;
        entry.isDefault = properties &&
                          gst_structure_get_boolean(properties, "is-default", &isDefault) &&
                          isDefault;
        entries.push_back(std::move(entry));
        g_free(name);
        if (properties)
            gst_structure_free(properties);
    }
    g_list_free_full(devices, gst_object_unref);

    // The device a provider calls the default; while a new default is being announced, two
    // messages apart, none may be: the one used so far stays while it is listed. A provider
    // that knows no default (ALSA alone) has its first device taken.
    auto chosen = std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.isDefault; });
    if (chosen == entries.end())
        chosen = std::find_if(entries.begin(), entries.end(),
                              [this](auto& e) { return e.id == defaultId_; });
    if (chosen == entries.end() && !entries.empty())
        chosen = entries.begin();
    if (chosen != entries.end()) {
        listing.defaultId = chosen->id;
        listing.route.outputs.push_back(chosen->port);
    }
    for (auto& entry : entries)
        listing.ids.push_back(std::move(entry.id));
    return listing;
}

void GstAudioSession::devicesChanged() {
    auto listing = readDevices();
    const auto wasListed = [](const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    const bool changed = listing.defaultId != defaultId_ || listing.route != currentRoute();
    // Told by what the lists show rather than by which message came first: the old default
    // gone, a new device made the default, or another known output chosen.
    auto reason = AudioRouteChangeReason::override;
    if (!defaultId_.empty() && !wasListed(listing.ids, defaultId_))
        reason = AudioRouteChangeReason::oldDeviceUnavailable;
    else if (!listing.defaultId.empty() && !wasListed(listedIds_, listing.defaultId))
        reason = AudioRouteChangeReason::newDeviceAvailable;
    listedIds_ = std::move(listing.ids);
    defaultId_ = std::move(listing.defaultId);
    if (changed)
        routeDidChange(std::move(listing.route), reason);
}

} // namespace zel::platform::av
