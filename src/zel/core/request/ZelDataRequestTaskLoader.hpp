#pragma once

#include "zel/core/request/ZelUrlRequest.hpp"
#include "zel/platform/net/HttpLoader.hpp"
#include "zel/platform/rx/Single.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zel {

/// Sends a request; yields the reply body or an error.
class ZelDataRequestTaskLoader {
public:
    virtual ~ZelDataRequestTaskLoader() = default;
    virtual platform::rx::Single<std::vector<std::uint8_t>>
    request(const ZelUrlRequest& request) = 0;
};

/// The one loader, over the platform's shared HTTP loader (60 s time-out). Sending starts when
/// the result is subscribed; disposing the subscription never cancels the exchange. The
/// result is delivered on the main loop.
class ZelDataRequestTaskLoaderNSURLSession : public ZelDataRequestTaskLoader {
public:
    platform::rx::Single<std::vector<std::uint8_t>> request(const ZelUrlRequest& request) override;

    /// The platform request this loader sends for `request`.
    static platform::HttpRequest composeNSURLSessionRequest(const ZelUrlRequest& request);
};

/// Makes the loader every task uses; tests may install a subclass.
using ZelDataRequestTaskLoaderType =
    std::function<std::shared_ptr<ZelDataRequestTaskLoaderNSURLSession>()>;
ZelDataRequestTaskLoaderType& defaultLoaderType();

} // namespace zel
