#pragma once

#include "zel/config/ZelDRM.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/providers/ZelDRMProvider.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

/// The built-in key-server client: fetches the application certificate, a token from the
/// token service, and the key response for a key request at the licence address, with the
/// token added as a query item. Every call sends its requests, even when a cached certificate
/// or token answers at once; the caches only decide which values are used.
///
/// The token request carries the host's "authorization" (from `customData`) and goes only to
/// an https address, or to http on a loopback host; the authorization is never logged and
/// never put into an error.
///
/// `certificate()` may be subscribed to from the content-key queue: the caches are guarded and
/// every request is sent from the main loop, where its reply arrives. Made through the DRM
/// provider factory (`std::shared_ptr`); an operation under way keeps the provider alive.
class ZelDRMProviderVerimatrix : public ZelDRMProvider,
                                 public std::enable_shared_from_this<ZelDRMProviderVerimatrix> {
public:
    static constexpr std::string_view type = "verimatrix";

    explicit ZelDRMProviderVerimatrix(const std::shared_ptr<ZelDRM>& drm);

    platform::rx::Single<Bytes> certificate() override;
    platform::rx::Single<Bytes> contentKeyContext(const Bytes& spcData) override;

    const std::shared_ptr<ZelDRM>& drm() const { return drm_; }
    std::optional<std::string> loadedDrmToken() const;
    std::optional<Bytes> loadedCertificate() const;

    /// The licence address with `token` as the value of its last query item when the address
    /// ends with "=", else as a query item "token"; escaped either way.
    static platform::Url licenseUrl(const platform::Url& base, const std::string& token);
    /// https, or http to 127.0.0.0/8, "localhost" or "::1".
    static bool mayCarryAuthorization(const platform::Url& url);

private:
    platform::rx::Single<std::string> token();
    platform::rx::Single<platform::Url> composeLicenseUrl();

    mutable std::mutex mutex_;
    std::optional<std::string> loadedDrmToken_;
    std::optional<Bytes> loadedCertificate_;
    const std::shared_ptr<ZelDRM> drm_;
    platform::rx::SyncDisposeBag disposeBag_;
};

} // namespace zel
