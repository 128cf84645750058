/*
 * Builds the message once at construction, so what() can return it without allocating: status 503
 * with "timed out" reads "request failed: status 503, timed out".
 */
#include "zel/core/request/ZelDataRequestError.hpp"

namespace zel {

ZelDataRequestError::ZelDataRequestError(std::optional<int> status,
                                         std::optional<std::string> transportError)
    : status_(status), transportError_(std::move(transportError)) {
    text_ = "request failed";
    if (status_)
        text_ += ": status " + std::to_string(*status_);
    if (transportError_)
        text_ += (status_ ? ", " : ": ") + *transportError_;
}

} // namespace zel
