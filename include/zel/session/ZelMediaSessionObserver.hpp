/*
 * Lets several parties follow one media session through virtual hooks with do-nothing bodies, so
 * an implementer overrides just the events it needs. The session calls its observers one after
 * another in a plain loop, and for signals coming from a channel it does so before telling its
 * signals delegate. Handlers receive the session by reference and query it for current values.
 */
#pragma once

#include "zel/config/ZelAdvertisementItem.hpp"
#include "zel/session/ZelMediaAudioTrack.hpp"
#include "zel/session/ZelMediaSessionState.hpp"
#include "zel/session/ZelMediaSessionTypes.hpp"

#include <vector>

namespace zel {

// A forward declaration is enough for references, and it avoids a cycle, since the session's
// header includes this one.
class ZelMediaSession;

/// What a media session tells its observers. Every event has an empty default; events without
/// a value are read back from the session's stream data.
class ZelMediaSessionObserver {
public:
    virtual ~ZelMediaSessionObserver() = default;

    virtual void didChangeState(ZelMediaSession& session, const ZelMediaSessionState& state) {
        (void)session, (void)state;
    }
    virtual void mediaSessionDidChangeOutputChannelTo(ZelMediaSession& session,
                                                      ZelMediaSessionOutputChannel channel) {
        (void)session, (void)channel;
    }
    virtual void willClose(ZelMediaSession& session) { (void)session; }
    virtual void didClose(ZelMediaSession& session) { (void)session; }
    virtual void mediaSessionDidStartAdSlot(ZelMediaSession& session,
                                            const std::vector<ZelAdvertisementItem>& items) {
        (void)session, (void)items;
    }
    // Don't rely on `items` to tell which slot ended, as a provider may end one with an empty
    // list.
    virtual void mediaSessionDidEndAdSlot(ZelMediaSession& session,
                                          const std::vector<ZelAdvertisementItem>& items) {
        (void)session, (void)items;
    }
    virtual void willPlay(ZelMediaSession& session) { (void)session; }
    virtual void willPause(ZelMediaSession& session) { (void)session; }
    virtual void volumeChanged(ZelMediaSession& session) { (void)session; }
    virtual void bufferChanged(ZelMediaSession& session) { (void)session; }
    // Arrives about ten times a second during playback, so handlers should stay cheap.
    virtual void positionChanged(ZelMediaSession& session) { (void)session; }
    virtual void livestreamSeekableRangeChanged(ZelMediaSession& session) { (void)session; }
    // The duration read back may be -1 (no item loaded) or NaN (live), so test for both before
    // doing arithmetic.
    virtual void durationChanged(ZelMediaSession& session) { (void)session; }
    virtual void isPlayerLoadingChanged(ZelMediaSession& session) { (void)session; }
    virtual void seekingDidStart(ZelMediaSession& session) { (void)session; }
    virtual void seekingDidEnd(ZelMediaSession& session) { (void)session; }
    virtual void availableAudioTracks(ZelMediaSession& session,
                                      const std::vector<ZelMediaAudioTrack>& tracks) {
        (void)session, (void)tracks;
    }
    // A post-roll may still follow, and if it ends while the session is suspended,
    // `sessionReachedEnd` waits for the resume.
    virtual void videoReachedEnd(ZelMediaSession& session) { (void)session; }
    /// The post-roll after the end is over.
    virtual void sessionReachedEnd(ZelMediaSession& session) { (void)session; }
};

} // namespace zel
