#pragma once

#include "zel/platform/net/HttpLoader.hpp"

#include <memory>

namespace zel::platform {

class RunLoop;

/// The real loader: one libcurl multi handle driven by a worker thread of its own, started on
/// the first send, so that any number of exchanges run at once without blocking the loop.
/// Redirects are not followed: a 3xx is delivered as it came.
///
/// Destroying the loader aborts what is still in flight; those completions receive a
/// transport error. A completion never refers to the loader, so it may run after the loader
/// is gone.
class CurlHttpLoader : public HttpLoader {
public:
    /// Replies go to `loop`, or, when null, to the main loop current at each send.
    explicit CurlHttpLoader(std::shared_ptr<RunLoop> loop = nullptr);
    ~CurlHttpLoader() override;

    CurlHttpLoader(const CurlHttpLoader&) = delete;
    CurlHttpLoader& operator=(const CurlHttpLoader&) = delete;

    void send(HttpRequest request, Completion completion) override;

private:
    class Worker;
    std::shared_ptr<RunLoop> loop_;
    std::shared_ptr<Worker> worker_;
};

} // namespace zel::platform
