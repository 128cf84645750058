/*
 * Supplies the take, drop and sink calls that GstRef runs through GstRefTraits, one specialisation
 * for each GStreamer type held. Types built on GstObject share one base with all three calls,
 * while mini objects get their own pair without a sink. GstRef::share calls ref, GstRef::reset
 * calls unref, and GstRef::adopt calls neither because it takes over a count that already exists.
 * A type without a specialisation here fails to compile as soon as a GstRef of it is destroyed.
 */
#pragma once

#include "GstRef.hpp"

#include <gst/gst.h>

namespace zel::platform::av {

/// GstObject and the types built on it: counted with gst_object_ref, and made floating.
template <typename T> struct GstObjectRefTraits {
    static void ref(T* object) { gst_object_ref(object); }
    static void unref(T* object) { gst_object_unref(object); }
    // For a floating object this turns the floating reference into a real one without raising the
    // count; for any other it adds one.
    static void sink(T* object) { gst_object_ref_sink(object); }
};

template <> struct GstRefTraits<GstElement> : GstObjectRefTraits<GstElement> {};
template <> struct GstRefTraits<GstBus> : GstObjectRefTraits<GstBus> {};
template <> struct GstRefTraits<GstPad> : GstObjectRefTraits<GstPad> {};
template <> struct GstRefTraits<GstStream> : GstObjectRefTraits<GstStream> {};
template <> struct GstRefTraits<GstStreamCollection> : GstObjectRefTraits<GstStreamCollection> {};
template <> struct GstRefTraits<GstDeviceMonitor> : GstObjectRefTraits<GstDeviceMonitor> {};
template <> struct GstRefTraits<GstDevice> : GstObjectRefTraits<GstDevice> {};

// Mini objects have an unref of their own per type and are never floating.
template <> struct GstRefTraits<GstMessage> {
    // There is no sink here, so GstRef::sink on a message does not compile, while adopt and share
    // do.
    static void ref(GstMessage* message) { gst_message_ref(message); }
    static void unref(GstMessage* message) { gst_message_unref(message); }
};
template <> struct GstRefTraits<GstCaps> {
    static void ref(GstCaps* caps) { gst_caps_ref(caps); }
    static void unref(GstCaps* caps) { gst_caps_unref(caps); }
};
template <> struct GstRefTraits<GstSample> {
    static void ref(GstSample* sample) { gst_sample_ref(sample); }
    static void unref(GstSample* sample) { gst_sample_unref(sample); }
};
template <> struct GstRefTraits<GstBuffer> {
    static void ref(GstBuffer* buffer) { gst_buffer_ref(buffer); }
    static void unref(GstBuffer* buffer) { gst_buffer_unref(buffer); }
};
template <> struct GstRefTraits<GstTagList> {
    static void ref(GstTagList* tags) { gst_tag_list_ref(tags); }
    static void unref(GstTagList* tags) { gst_tag_list_unref(tags); }
};
template <> struct GstRefTraits<GstQuery> {
    static void ref(GstQuery* query) { gst_query_ref(query); }
    static void unref(GstQuery* query) { gst_query_unref(query); }
};

} // namespace zel::platform::av
