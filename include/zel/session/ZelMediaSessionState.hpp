/*
 * Holds one of six cases in a variant, so a payload exists only together with its case. Values
 * come from the static factories, because the constructor that takes the variant is private.
 * Readers either ask an `is...` test or take a payload pointer from an `as...` accessor and check
 * it for null. There are no setters and no default constructor: a holder must start from a factory
 * value and changes state by assigning a whole new one.
 */
#pragma once

#include "zel/ZelError.hpp"
#include "zel/session/ZelMediaSessionTypes.hpp"

#include <optional>
#include <variant>

namespace zel {

/// The state of a media session. No equality: code tests it by case (and payload).
class ZelMediaSessionState {
public:
    struct Active {
        ZelMediaSessionPlayingState state;
    };
    struct Suspended {
        // Empty when the session was suspended without a failure.
        std::optional<ZelError> error;
        bool playOnResume = false;
    };
    // Unlike `Suspended`, this case cannot be built without an error.
    struct Error {
        ZelError error;
    };
    struct ReadyToInitialize {};
    struct Initializing {};
    struct Completed {};

    static ZelMediaSessionState active(ZelMediaSessionPlayingState state) {
        return ZelMediaSessionState(Active{state});
    }
    static ZelMediaSessionState suspended(std::optional<ZelError> error, bool playOnResume) {
        return ZelMediaSessionState(Suspended{std::move(error), playOnResume});
    }
    static ZelMediaSessionState error(ZelError error) {
        return ZelMediaSessionState(Error{std::move(error)});
    }
    static ZelMediaSessionState readyToInitialize() {
        return ZelMediaSessionState(ReadyToInitialize{});
    }
    static ZelMediaSessionState initializing() { return ZelMediaSessionState(Initializing{}); }
    static ZelMediaSessionState completed() { return ZelMediaSessionState(Completed{}); }

    bool isActive() const { return is<Active>(); }
    bool isSuspended() const { return is<Suspended>(); }
    bool isError() const { return is<Error>(); }
    bool isReadyToInitialize() const { return is<ReadyToInitialize>(); }
    bool isInitializing() const { return is<Initializing>(); }
    bool isCompleted() const { return is<Completed>(); }

    /// nullptr for the other cases.
    const Active* asActive() const { return std::get_if<Active>(&value_); }
    // The pointer leads into this object, so it must not be kept past the state's destruction or
    // an assignment to it.
    const Suspended* asSuspended() const { return std::get_if<Suspended>(&value_); }
    const Error* asError() const { return std::get_if<Error>(&value_); }

private:
    using Value =
        std::variant<Active, Suspended, Error, ReadyToInitialize, Initializing, Completed>;
    explicit ZelMediaSessionState(Value value) : value_(std::move(value)) {}
    // Compiles only while `Case` occurs exactly once in `Value`, so even the cases without payload
    // need structs of their own.
    template <class Case> bool is() const { return std::holds_alternative<Case>(value_); }

    Value value_;
};

const char* toString(const ZelMediaSessionState& state);

} // namespace zel
