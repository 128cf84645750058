/*
 * Finds out whether sound can be played by bringing a throwaway `autoaudiosink` to READY, reading
 * which sink it picked, and shutting it down again. Each failure returns early with its reason in
 * `detail`; success puts the chosen factory's name there.
 */
#include "SystemAudioProbe.hpp"

#include "GstRefTraits.hpp"

#include <gst/gst.h>

namespace zel::platform::av {

namespace {

// autoaudiosink holds the one sink it chose once it is READY.
std::string chosenSink(GstElement* autoSink) {
    std::string factory;
    GstIterator* children = gst_bin_iterate_elements(GST_BIN(autoSink));
    GValue child = G_VALUE_INIT;
    // Only the first child is looked at. With no child, or one without a factory, the name stays
    // empty, which `run` treats as no output.
    if (gst_iterator_next(children, &child) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&child));
        if (auto* made = gst_element_get_factory(element))
            factory = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(made));
        g_value_unset(&child);
    }
    gst_iterator_free(children);
    return factory;
}

} // namespace

SystemAudioProbe SystemAudioProbe::run(bool anyOutputListed) {
    if (!anyOutputListed)
        return {false, "no output device is listed"};
    auto sink = GstRef<GstElement>::sink(gst_element_factory_make("autoaudiosink", nullptr));
    if (!sink)
        return {false, "autoaudiosink is not installed"};
    if (gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        // GStreamer elements must be back in NULL before their last reference goes, even after a
        // failed state change.
        gst_element_set_state(sink.get(), GST_STATE_NULL);
        return {false, "the output did not open"};
    }
    // Read before the change to NULL, since the bin keeps its choice only while it is open.
    const auto factory = chosenSink(sink.get());
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    // Its stand-in is a fake sink (fakesink, or fakeaudiosink where that is installed).
    if (factory.empty() || factory.rfind("fake", 0) == 0)
        return {false, "no audio sink opened"};
    return {true, factory};
}

} // namespace zel::platform::av
