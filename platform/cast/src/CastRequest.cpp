/*
 * Ends a request at most once: the first of complete(), fail() and abort() clears inProgress_ and
 * informs the delegate if it still exists. An abort() after complete() therefore does nothing.
 */
#include "zel/platform/cast/CastRequest.hpp"

namespace zel::platform::cast {

bool CastRequest::finish() {
    if (!inProgress_)
        return false;
    inProgress_ = false;
    return true;
}

void CastRequest::complete() {
    if (!finish())
        return;
    if (auto delegate = delegate_.lock())
        delegate->requestDidComplete(*this);
}

void CastRequest::fail(const CastError& error) {
    if (!finish())
        return;
    if (auto delegate = delegate_.lock())
        delegate->requestDidFail(*this, error);
}

void CastRequest::abort() {
    if (!finish())
        return;
    if (auto delegate = delegate_.lock())
        delegate->requestDidAbort(*this);
}

} // namespace zel::platform::cast
