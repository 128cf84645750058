#pragma once

#include "zel/ZelErrorType.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace zel {

/// An action offered with an error, such as a retry button.
struct ZelErrorAction {
    std::string title;
    std::function<void()> action; // shared between copies of the error
};

/// The one error value the component reports. It can be thrown and travels as
/// `std::exception_ptr` on the error road of streams.
class ZelError : public std::exception {
public:
    ZelError(ZelErrorType type, std::int64_t internalCode, std::string localizedDescription,
             std::optional<std::string> technicalDescription,
             std::optional<ZelErrorAction> action = std::nullopt);

    ZelErrorType type() const { return type_; }
    /// The public code: always the raw value of `type`.
    std::int64_t code() const { return rawValue(type_); }
    /// Equal to `code` unless the maker supplied another, such as a service's own code.
    std::int64_t internalCode() const { return internalCode_; }
    const std::string& localizedDescription() const { return localizedDescription_; }
    const std::optional<std::string>& technicalDescription() const { return technicalDescription_; }
    const std::optional<ZelErrorAction>& action() const { return action_; }

    void setAction(std::optional<ZelErrorAction> action) { action_ = std::move(action); }
    /// Only the custom-message rewrite replaces the message, in a copy.
    void setLocalizedDescription(std::string text) { localizedDescription_ = std::move(text); }

    const char* what() const noexcept override { return localizedDescription_.c_str(); }

private:
    ZelErrorType type_;
    std::int64_t internalCode_;
    std::string localizedDescription_;
    std::optional<std::string> technicalDescription_;
    std::optional<ZelErrorAction> action_;
};

/// The default error of a kind: message and technical line from the strings table, keyed by
/// the code in decimal and by the code followed by "_TECHNICAL"; no action.
ZelError error(ZelErrorType type);

/// The default error with each given field replacing its default; `code` stays the kind's.
ZelError errorWith(ZelErrorType type, std::optional<std::string> message,
                   std::optional<std::int64_t> internalCode = std::nullopt,
                   std::optional<std::string> technicalDescription = std::nullopt,
                   std::optional<ZelErrorAction> action = std::nullopt);

/// The ZelError inside `error`, when it holds one.
std::optional<ZelError> asZelError(const std::exception_ptr& error);

} // namespace zel
