#pragma once

#include "zel/ZelError.hpp"

#include <variant>

namespace zel {

/// The validity of a stream URL. No equality: code tests it by case.
class ZelURLAssetState {
public:
    struct Error {
        ZelError error;
    };
    struct Valid {};
    struct Invalid {};
    struct Refreshing {};

    static ZelURLAssetState error(ZelError error) {
        return ZelURLAssetState(Error{std::move(error)});
    }
    /// The stream URL is there and has not expired.
    static ZelURLAssetState valid() { return ZelURLAssetState(Valid{}); }
    /// No usable URL: none was asked for yet, or the last one expired.
    static ZelURLAssetState invalid() { return ZelURLAssetState(Invalid{}); }
    /// A request for the URL is under way.
    static ZelURLAssetState refreshing() { return ZelURLAssetState(Refreshing{}); }

    bool isError() const { return std::holds_alternative<Error>(value_); }
    bool isValid() const { return std::holds_alternative<Valid>(value_); }
    bool isInvalid() const { return std::holds_alternative<Invalid>(value_); }
    bool isRefreshing() const { return std::holds_alternative<Refreshing>(value_); }
    /// nullptr for the other cases.
    const Error* asError() const { return std::get_if<Error>(&value_); }

private:
    using Value = std::variant<Error, Valid, Invalid, Refreshing>;
    explicit ZelURLAssetState(Value value) : value_(std::move(value)) {}
    Value value_;
};

const char* toString(const ZelURLAssetState& state);

} // namespace zel
