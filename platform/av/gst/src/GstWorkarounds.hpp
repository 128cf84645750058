#pragma once

#include "zel/platform/av/GstMediaBackend.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zel::platform::av {

/// Which of the backend's workarounds for faults of GStreamer 1.22's HLS demuxer (hlsdemux2 and
/// its download helper) run, decided in this one place from the running GStreamer's version and
/// that of the libsoup the download helper loads. Each flag names the release that mended its
/// fault; where no release in GStreamer's history could be shown to mend it, the workaround runs
/// on every version.
///
/// A default-made value has every workaround on: the safe road for a version not asked.
struct GstWorkarounds {
    struct Version {
        unsigned major = 0;
        unsigned minor = 0;
        unsigned micro = 0;
        auto operator<=>(const Version&) const = default;
    };

    /// The seek gate and the reply fence on the media proxy (SeekGate, ReplyFence): a download the
    /// demuxer had queued but not sent when a seek cancelled it was sent anyway, and its
    /// completion hit the restarted stream (abort in download_request_set_uri, stale data).
    /// Mended in 1.22.7: "adaptivedemux2: Do not submit_transfer when cancelled" (merge
    /// request 5611; on the main branch before 1.23.1).
    /// The same gate, and a pipeline's stop waiting as a seek does, keep a cancel away from a
    /// download whose reply's headers just came: libsoup then closes the reply's body stream
    /// through the message's finished I/O and crashes the download thread. Mended in libsoup
    /// 3.7.1: "soup-message: check io_data before visiting it". On while either fault is in
    /// the running libraries, or libsoup 3's version is unknown.
    bool seekGate = true;
    static constexpr Version kSeekRaceMended{1, 22, 7};
    static constexpr Version kSoupCancelMended{3, 7, 1};

    /// Seek targets stop short of the end of the seekable range: a seek to or past the end
    /// wedges the demuxer (later seeks fail, the teardown aborts). No release's history
    /// names a fix for it, so it stays on everywhere.
    bool seekEndMargin = true;

    /// A pipeline that failed waits a moment before it stops: stopping it at once could hang
    /// joining the demuxer's threads after a playlist error. No release is known to mend
    /// exactly this (1.28's "hlsdemux2: Abort wait for variant playlist on shutdown" ends one
    /// such wait, not shown to be this one), so it stays on everywhere.
    bool teardownSettle = true;

    /// A key that failed is answered with 16 bytes that decrypt nothing rather than an HTTP
    /// error: the demuxer mishandles a failed key download (reads a missing buffer, leaks).
    /// No release's history names a fix for it, so it stays on everywhere.
    bool failedKeyAsBytes = true;

    /// Every request of the demuxer is answered within OriginFetcher::kRequestDeadlineSeconds:
    /// a request its HTTP client gives up on before the reply's headers came crashes the
    /// download helper. Not shown mended by a release (the 1.22.7 fix above covers a
    /// cancelled request not yet sent only), so it stays on everywhere.
    bool requestDeadline = true;

    /// Every workaround on, or every one off (the road of a GStreamer that needs none).
    static GstWorkarounds all();
    static GstWorkarounds none();
    /// The workarounds GStreamer `running` needs with libsoup `soup` (none: libsoup 3 is not
    /// there, or its version could not be read).
    static GstWorkarounds forVersions(Version running, std::optional<Version> soup);

    /// "on", "off" or "auto"; none for anything else.
    static std::optional<GstMediaBackend::Workarounds> parseChoice(std::string_view text);
    /// An explicit option wins; with `automatic`, the environment's choice (`environment`, the
    /// value of kEnvironmentVariable, may be null) and then the versions decide.
    static GstWorkarounds resolve(GstMediaBackend::Workarounds option, const char* environment,
                                  Version running, std::optional<Version> soup);
    /// `resolve` with this process's environment and the libraries it runs with.
    static GstWorkarounds current(GstMediaBackend::Workarounds option);
    static Version runningVersion();
    /// The version of the libsoup 3 the download helper loads; none when there is none.
    static std::optional<Version> runningSoupVersion();

    static constexpr const char* kEnvironmentVariable = "ZEL_GST_WORKAROUNDS";

    /// The names of the workarounds that run, for the log ("none" when none does).
    std::string describe() const;

    bool operator==(const GstWorkarounds&) const = default;
};

} // namespace zel::platform::av
