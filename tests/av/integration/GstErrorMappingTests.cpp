/*
 * Builds GError values like those GStreamer elements post and checks how they turn into the
 * player's own errors. Each table row goes two ways: its texts and element name through
 * failingRole, and the error with the same texts and an optional HTTP status through
 * mediaErrorFromGst. The rows show that a GStreamer code alone does not settle the result, since
 * the same code maps differently by status or by the element that posted it. No pipeline runs
 * here, and a separate test covers a failure that comes with no GError.
 */
#include "GstErrorMapping.hpp"

#include <gst/gst.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zel::test {
namespace {

using namespace platform::av;

// One posted failure and what must come of it. The fields from domain to httpStatus are input;
// role is compared with failingRole and expected with the code from mediaErrorFromGst, so a row
// can fail on either one alone.
struct MappingCase {
    const char* what;
    GQuark domain;
    int code;
    const char* message;
    const char* debug;
    const char* source;
    // Empty when no HTTP status is known for the failure; the loop then makes no check for an
    // "HTTP" text in the detail.
    std::optional<unsigned> httpStatus;
    FailingRole role;
    std::int64_t expected;
};

// The texts are those GStreamer 1.22's elements post for each failure.
TEST(GstErrorMapping, NamesTheCauseByDomainCodeRoleAndStatus) {
    // These macros call functions that return the quark at run time, so the table is built in the
    // test body and not as a compile-time constant.
    const auto resource = GST_RESOURCE_ERROR;
    const auto stream = GST_STREAM_ERROR;
    // Rows worth reading in pairs: "segments failing" and "segments refused" share domain, code
    // and texts, yet status 200 gives failedToLoadMediaData and 403 gives contentIsNotAuthorized.
    // GST_STREAM_ERROR_FAILED is fileFailedToParse for a segment but noLongerPlayable when it
    // comes from tsdemux0 with no debug text.
    const MappingCase cases[] = {
        {"master playlist missing", resource, GST_RESOURCE_ERROR_NOT_FOUND, "Not Found",
         "URL: http://origin/index.m3u8", "souphttpsrc0", std::nullopt, FailingRole::master,
         MediaErrorCode::failedToLoadMediaData},
        {"master playlist refused", resource, GST_RESOURCE_ERROR_NOT_AUTHORIZED, "Forbidden", "",
         "souphttpsrc0", std::nullopt, FailingRole::master, MediaErrorCode::contentIsNotAuthorized},
        {"master playlist cut short", resource, GST_RESOURCE_ERROR_READ,
         "Server does not support seeking.", "", "souphttpsrc2", std::nullopt, FailingRole::master,
         MediaErrorCode::failedToLoadMediaData},
        {"segments failing", resource, GST_RESOURCE_ERROR_NOT_FOUND, "Couldn't download fragments",
         "Fragment downloading has failed consecutive times", "hlsdemux2-3", 200u,
         FailingRole::segment, MediaErrorCode::failedToLoadMediaData},
        {"segments refused", resource, GST_RESOURCE_ERROR_NOT_FOUND, "Couldn't download fragments",
         "Fragment downloading has failed consecutive times", "hlsdemux2-0", 403u,
         FailingRole::segment, MediaErrorCode::contentIsNotAuthorized},
        {"segment unreadable", stream, GST_STREAM_ERROR_FAILED, "Internal data stream error.",
         "gst_adaptive_demux2_stream_parse_buffer (): streaming stopped, reason error (-5)",
         "hlsdemux2-5", std::nullopt, FailingRole::segment, MediaErrorCode::fileFailedToParse},
        {"segment of no known type", stream, GST_STREAM_ERROR_TYPE_NOT_FOUND,
         "Could not determine type of stream", "gst_adaptive_demux2_stream_parse_buffer",
         "hlsdemux2-0", std::nullopt, FailingRole::segment,
         MediaErrorCode::fileFormatNotRecognized},
        {"media playlist unreadable", stream, GST_STREAM_ERROR_WRONG_TYPE,
         "The stream is of a different type than handled by this element.",
         "gst_hls_demux_process_manifest ()", "hlsdemux2-7", std::nullopt,
         FailingRole::mediaPlaylist, MediaErrorCode::failedToParse},
        {"media playlist unparsable", stream, GST_STREAM_ERROR_DECODE, "Couldn't parse playlist",
         "", "hlsdemux2-0", std::nullopt, FailingRole::mediaPlaylist,
         MediaErrorCode::failedToParse},
        {"media playlist missing", resource, GST_RESOURCE_ERROR_NOT_FOUND,
         "Couldn't download the playlist", "", "hlsdemux2-0", 404u, FailingRole::mediaPlaylist,
         MediaErrorCode::failedToLoadMediaData},
        {"media playlist refused", resource, GST_RESOURCE_ERROR_NOT_FOUND,
         "Could not fetch media playlist", "", "hlsdemux2-0", 401u, FailingRole::mediaPlaylist,
         MediaErrorCode::contentIsNotAuthorized},
        {"key missing", stream, GST_STREAM_ERROR_DECRYPT_NOKEY,
         "Couldn't retrieve key for decryption", "", "hlsdemux2-0", std::nullopt, FailingRole::key,
         MediaErrorCode::contentIsProtected},
        {"key refused", resource, GST_RESOURCE_ERROR_NOT_FOUND,
         "Failed to download key to decrypt data: Forbidden", "", "hlsdemux2-0", 403u,
         FailingRole::key, MediaErrorCode::contentIsNotAuthorized},
        {"decoder failing", stream, GST_STREAM_ERROR_DECODE, "Could not decode stream.", "",
         "avdec_h264-0", std::nullopt, FailingRole::other, MediaErrorCode::decodeFailed},
        {"decoder missing", GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN, "No decoder", "",
         "decodebin3-0", std::nullopt, FailingRole::other, MediaErrorCode::decoderNotFound},
        {"data flow stopped elsewhere", stream, GST_STREAM_ERROR_FAILED,
         "Internal data stream error.", "", "tsdemux0", std::nullopt, FailingRole::other,
         MediaErrorCode::noLongerPlayable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The literal form copies the message and reads no printf directives in it. The checks
        // below are all EXPECT, so a failed row still reaches g_error_free; an ASSERT would leave
        // the test early and leak the error.
        GError* error = g_error_new_literal(c.domain, c.code, c.message);
        // The role comes from texts and element name only; domain, code and status are not passed.
        EXPECT_EQ(failingRole(c.message, c.debug, c.source), c.role);
        const auto mapped = mediaErrorFromGst(error, c.debug, c.source, c.httpStatus);
        EXPECT_EQ(mapped.code, c.expected);
        EXPECT_EQ(mapped.description, c.message);
        EXPECT_NE(mapped.technicalDetail.find(c.source), std::string::npos);
        if (c.httpStatus) {
            EXPECT_NE(mapped.technicalDetail.find("HTTP " + std::to_string(*c.httpStatus)),
                      std::string::npos);
        }
        g_error_free(error);
    }
}

// With a null error there is no domain, code or message to map, so a fixed code and description
// are expected, even though an element name is given. The status argument is left to its default.
TEST(GstErrorMapping, AFailureWithoutAnErrorIsUnknown) {
    const auto mapped = mediaErrorFromGst(nullptr, "", "hlsdemux2-0");
    EXPECT_EQ(mapped.code, MediaErrorCode::unknown);
    EXPECT_EQ(mapped.description, "Playback failed");
}

} // namespace
} // namespace zel::test
