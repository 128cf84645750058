/*
 * Describes where a player stands as one value that is in exactly one of five cases, each with its
 * own data. The static functions build a case, the is functions test for it, and the as functions
 * give access to its data. While a player is still initializing, a second enumeration tells which
 * step it has reached. Copies share the session they carry, so a stored state keeps that session
 * alive.
 */
#pragma once

#include "zel/ZelError.hpp"

#include <memory>
#include <string>
#include <variant>

namespace zel {

class ZelMediaSession;

/// The steps of a player on its way to a media session.
enum class ZelPlayerInitializingState {
    readyToInitialize,
    loadingConfig,
    configProvided,
    requestingStreamUrl,
    streamUrlProvided,
    initializingMediaSession,
};

const char* toString(ZelPlayerInitializingState state);

/// The state of a player (`ZelPlayer::State`).
class ZelPlayerState {
public:
    struct Initializing {
        ZelPlayerInitializingState state;
    };
    struct ReadyToPlay {
        std::shared_ptr<ZelMediaSession> session;
    };
    // Carries the same data as ReadyToPlay but is a type of its own, since the variant tells its
    // cases apart by type.
    struct ActiveMediaSession {
        std::shared_ptr<ZelMediaSession> session;
    };
    // The flag is a copy taken when the state is made; it does not follow later changes of the
    // player's master role.
    struct Suspended {
        bool isMaster;
    };
    struct Error {
        ZelError error;
    };

    static ZelPlayerState initializing(ZelPlayerInitializingState state) {
        return ZelPlayerState(Initializing{state});
    }
    static ZelPlayerState readyToPlay(std::shared_ptr<ZelMediaSession> session) {
        return ZelPlayerState(ReadyToPlay{std::move(session)});
    }
    static ZelPlayerState activeMediaSession(std::shared_ptr<ZelMediaSession> session) {
        return ZelPlayerState(ActiveMediaSession{std::move(session)});
    }
    static ZelPlayerState suspended(bool isMaster) { return ZelPlayerState(Suspended{isMaster}); }
    static ZelPlayerState error(ZelError error) { return ZelPlayerState(Error{std::move(error)}); }

    bool isInitializing() const { return std::holds_alternative<Initializing>(value_); }
    bool isReadyToPlay() const { return std::holds_alternative<ReadyToPlay>(value_); }
    bool isActiveMediaSession() const { return std::holds_alternative<ActiveMediaSession>(value_); }
    bool isSuspended() const { return std::holds_alternative<Suspended>(value_); }
    bool isError() const { return std::holds_alternative<Error>(value_); }
    /// nullptr for the other cases.
    const Initializing* asInitializing() const { return std::get_if<Initializing>(&value_); }
    // The pointer leads into this object: it must not outlive the state or be used after another
    // state is assigned to it, so keep a copy of the state while reading from it.
    const ReadyToPlay* asReadyToPlay() const { return std::get_if<ReadyToPlay>(&value_); }
    const ActiveMediaSession* asActiveMediaSession() const {
        return std::get_if<ActiveMediaSession>(&value_);
    }
    const Suspended* asSuspended() const { return std::get_if<Suspended>(&value_); }
    const Error* asError() const { return std::get_if<Error>(&value_); }

    /// Whether this is `initializing` with that step.
    bool isInitializing(ZelPlayerInitializingState step) const {
        // The null check comes first, so the other four cases answer false for every step;
        // initializing(loadingConfig) answers true for loadingConfig and false for configProvided.
        auto* i = asInitializing();
        return i && i->state == step;
    }

private:
    using Value = std::variant<Initializing, ReadyToPlay, ActiveMediaSession, Suspended, Error>;
    // Private, so outside code makes a state only through the named functions above or by copying
    // one; there is no default state.
    explicit ZelPlayerState(Value value) : value_(std::move(value)) {}
    Value value_;
};

/// As the API names it: "initializing(loadingConfig)", "activeMediaSession", "error(100)".
std::string toString(const ZelPlayerState& state);

} // namespace zel
