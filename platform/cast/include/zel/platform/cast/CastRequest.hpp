#pragma once

#include "zel/platform/cast/CastTypes.hpp"

#include <cstdint>
#include <memory>

namespace zel::platform::cast {

class CastRequest;

/// Learns how one request ended. Held weakly by the request.
class CastRequestDelegate {
public:
    virtual ~CastRequestDelegate() = default;
    virtual void requestDidComplete(CastRequest&) {}
    virtual void requestDidFail(CastRequest&, const CastError&) {}
    /// Replaced by a later request or dropped with its session, without an answer.
    virtual void requestDidAbort(CastRequest&) {}
};

/// One command sent to a receiver. Its outcome arrives later on the main loop, never during
/// the call that sent it, so a delegate set right after the call hears it. It ends once.
class CastRequest {
public:
    explicit CastRequest(std::int64_t requestID) : requestID_(requestID) {}

    std::int64_t requestID() const { return requestID_; }
    bool isInProgress() const { return inProgress_; }
    std::shared_ptr<CastRequestDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CastRequestDelegate>& delegate) { delegate_ = delegate; }

    // For the library that answers the request: the first of these ends it, later ones do
    // nothing.
    void complete();
    void fail(const CastError& error);
    void abort();

private:
    bool finish();

    std::int64_t requestID_;
    bool inProgress_ = true;
    std::weak_ptr<CastRequestDelegate> delegate_;
};

} // namespace zel::platform::cast
