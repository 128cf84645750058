#include "GstBusRelay.hpp"

#include "GstRefTraits.hpp"

#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ThreadHandOff.hpp"

#include <deque>
#include <mutex>
#include <utility>

namespace zel::platform::av {

struct GstBusRelay::Queue {
    std::mutex mutex;
    std::deque<GstRef<GstMessage>> messages;
    bool drainPosted = false;
    bool closed = false;
    // Touched on the main loop only.
    GstBusRelay* owner = nullptr;
};

namespace {

using QueuePtr = std::shared_ptr<GstBusRelay::Queue>;

void deleteQueueBox(gpointer data) {
    ZEL_HAND_OFF_ACQUIRE(data);
    delete static_cast<QueuePtr*>(data);
}

} // namespace

GstBusRelay::GstBusRelay(GstElement* pipeline, Handler handler)
    : queue_(std::make_shared<Queue>()), handler_(std::move(handler)) {
    queue_->owner = this;
    auto bus = GstRef<GstBus>::adopt(gst_element_get_bus(pipeline));
    auto* box = new QueuePtr(queue_);
    ZEL_HAND_OFF_RELEASE(box);
    gst_bus_set_sync_handler(
        bus.get(),
        [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
            // Returning DROP hands the message's reference to this handler: the queue keeps
            // it, or it is released here.
            auto owned = GstRef<GstMessage>::adopt(message);
            // The box was made on the thread that built the relay; the streaming threads
            // reach it through the bus's lock.
            ZEL_HAND_OFF_ACQUIRE(data);
            auto queue = *static_cast<QueuePtr*>(data);
            bool post = false;
            {
                std::lock_guard lock(queue->mutex);
                if (!queue->closed) {
                    queue->messages.push_back(std::move(owned));
                    post = !std::exchange(queue->drainPosted, true);
                }
            }
            if (post) {
                std::weak_ptr<Queue> weak = queue;
                RunLoop::postToMain([weak] {
                    auto queue = weak.lock();
                    if (queue && queue->owner)
                        queue->owner->drain();
                });
            }
            return GST_BUS_DROP;
        },
        box, deleteQueueBox);
}

GstBusRelay::~GstBusRelay() {
    close();
}

void GstBusRelay::close() {
    std::deque<GstRef<GstMessage>> undelivered;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->closed = true;
        undelivered.swap(queue_->messages);
    }
    // A queued message holds its source, often the pipeline, which holds this queue through
    // its bus's sync handler: left queued, they would keep each other alive.
    undelivered.clear();
    queue_->owner = nullptr;
}

void GstBusRelay::detach(GstElement* pipeline) {
    auto bus = GstRef<GstBus>::adopt(gst_element_get_bus(pipeline));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
}

void GstBusRelay::drain() {
    std::deque<GstRef<GstMessage>> batch;
    {
        std::lock_guard lock(queue_->mutex);
        batch.swap(queue_->messages);
        queue_->drainPosted = false;
    }
    // hlsdemux2 posts one BUFFERING message per percent: only the last of a batch matters.
    GstMessage* lastBuffering = nullptr;
    for (const auto& message : batch)
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_BUFFERING)
            lastBuffering = message.get();

    // The handler may end the relay (a failure tears the pipeline down): after each message
    // only locals are touched until the queue confirms the relay is still its owner.
    auto keep = queue_;
    for (auto& message : batch) {
        if (keep->owner != this)
            break;
        if (GST_MESSAGE_TYPE(message.get()) != GST_MESSAGE_BUFFERING ||
            message.get() == lastBuffering)
            handler_(message.get());
        message.reset();
    }
}

} // namespace zel::platform::av
