// A race of our own code that every GLib main-loop callback and every GStreamer streaming
// thread could hide: a counter bumped in a callback the library calls and on a thread of ours,
// with nothing ordering the two. Run under ThreadSanitizer with tests/tsan.supp, it must still
// be reported: a suppression that matched any frame of the library beneath our callback would
// hide it.
#include <glib.h>
#include <gst/gst.h>

#include <cstring>
#include <thread>

namespace {

int counter = 0;

void raceInMainLoopCallback() {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_idle_add(
        [](gpointer data) -> gboolean {
            ++counter;
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
        },
        loop);
    std::thread other([] { ++counter; });
    g_main_loop_run(loop);
    other.join();
    g_main_loop_unref(loop);
}

void raceInStreamingThreadProbe() {
    gst_init(nullptr, nullptr);
    GstElement* pipeline =
        gst_parse_launch("fakesrc num-buffers=1 name=source ! fakesink", nullptr);
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    GstPad* pad = gst_element_get_static_pad(source, "src");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer) {
            ++counter;
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    gst_object_unref(pad);
    gst_object_unref(source);
    std::thread other([] { ++counter; });
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_message_unref(gst_bus_timed_pop_filtered(
        bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    other.join();
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "streaming-thread") == 0)
        raceInStreamingThreadProbe();
    else
        raceInMainLoopCallback();
    return 0;
}
