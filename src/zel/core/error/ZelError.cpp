/*
 * Builds errors whose texts are looked up by the number of their type, and recovers such an error
 * from a captured exception.
 */
#include "zel/ZelError.hpp"

#include "zel/ZelBundle.hpp"

namespace zel {

ZelError::ZelError(ZelErrorType type, std::int64_t internalCode, std::string localizedDescription,
                   std::optional<std::string> technicalDescription,
                   std::optional<ZelErrorAction> action)
    : type_(type), internalCode_(internalCode),
      localizedDescription_(std::move(localizedDescription)),
      technicalDescription_(std::move(technicalDescription)), action_(std::move(action)) {}

ZelError error(ZelErrorType type) {
    return errorWith(type, std::nullopt);
}

ZelError errorWith(ZelErrorType type, std::optional<std::string> message,
                   std::optional<std::int64_t> internalCode,
                   std::optional<std::string> technicalDescription,
                   std::optional<ZelErrorAction> action) {
    // A type numbered 42 would use the keys "42" and "42_TECHNICAL". If no table has them,
    // localized returns the key, and the key becomes the description.
    const std::string key = std::to_string(rawValue(type));
    // A lookup takes place only for a text the caller left out; a missing internal code becomes
    // the number of the type.
    return ZelError(
        type, internalCode.value_or(rawValue(type)), message ? std::move(*message) : localized(key),
        technicalDescription ? std::move(*technicalDescription) : localized(key + "_TECHNICAL"),
        std::move(action));
}

std::optional<ZelError> asZelError(const std::exception_ptr& error) {
    // std::rethrow_exception requires a non-null pointer, so the empty case must leave first.
    if (!error)
        return std::nullopt;
    try {
        // An exception_ptr does not expose its type, so the exception is thrown again and sorted
        // by the handlers. Anything other than a ZelError ends here as no value and does not reach
        // the caller.
        std::rethrow_exception(error);
    } catch (const ZelError& e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace zel
