#pragma once

#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/rx/ValueRelay.hpp"
#include "zel/providers/ZelStreamUrlProvider.hpp"

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

struct ZelAkamaiStreamAccess;
struct ZelStreamAccess;

/// The stream URL of a protected video, from the host service: a POST to the stream-access
/// endpoint ("streamAccessUrl", with the input's "authorization" as header) names either the
/// stream or a token endpoint; the token endpoint ("akmaiStreamAccessUrl" in the input skips
/// the POST) gives the stream URL with its token.
///
/// Each call's outcome goes through three relays: a token endpoint text, the final URL and an
/// error. A call's subscriptions and requests live in `disposeBag`; its outcome, or a newer
/// call, ends them, so a reply meant for an earlier call can never answer a later one. The
/// error relay holds only the current call's outcome: a refresh after a failure starts clean.
///
/// Only http and https URLs are requested. The input's "authorization" value is sent as a
/// header and nowhere else: error texts show the input with secret values redacted.
///
/// Made through the provider factory (`std::shared_ptr`), used on the main loop.
class ZelStreamUrlProviderStreamAccess
    : public ZelStreamUrlProvider,
      public std::enable_shared_from_this<ZelStreamUrlProviderStreamAccess> {
public:
    static constexpr std::string_view type = "StreamAccess";

    using ErrorRelay = platform::rx::ValueRelay<std::exception_ptr>;
    using UrlRelay = platform::rx::ValueRelay<std::optional<platform::Url>>;
    using TextRelay = platform::rx::ValueRelay<std::optional<std::string>>;
    using HeaderFields = std::map<std::string, std::string>;

    ZelStreamUrlProviderStreamAccess();
    ~ZelStreamUrlProviderStreamAccess() override;

    /// Validation errors are yielded during the subscription; a reply is yielded on the main
    /// loop. Disposing the subscription stops nothing: a request already sent runs to its end
    /// and still moves the relays.
    platform::rx::Single<platform::Url> streamUrl(const JsonObject& data) override;

    /// Puts 1100 or 1101 into `errorItem` when the examined key ("streamAccessUrl" when
    /// present, else "akmaiStreamAccessUrl") holds no text or no http(s) URL.
    virtual void initialValidation(const JsonObject& data);
    /// Ties the call's sink to the three relays; the subscriptions go into `disposeBag`.
    virtual void addSubscriptions(const platform::rx::SingleObserver<platform::Url>& single);
    /// Asks the token endpoint; the outcome goes into `finalUrl` or `errorItem`.
    virtual void loadAkamaiStreamAccess(const platform::Url& url);
    /// Posts to the stream-access endpoint; the outcome goes on to the token step, into
    /// `finalUrl` or into `errorItem`.
    virtual void loadStreamAccess(const platform::Url& url,
                                  const HeaderFields& authorizationHeader);

    /// The current call's bag.
    platform::rx::DisposeBag* disposeBag() const { return disposeBag_.get(); }
    void setDisposeBag(std::unique_ptr<platform::rx::DisposeBag> bag);

    /// Null when the current call has no error.
    const ErrorRelay& errorItem() const { return errorItem_; }
    const UrlRelay& finalUrl() const { return finalUrl_; }
    const TextRelay& akamaiStreamAccessUrlString() const { return akamaiStreamAccessUrlString_; }

private:
    /// Supersedes whatever an earlier call left running and clears its error.
    void beginCall();
    /// Hands over the current call's bag and puts an empty one in its place; dropping the
    /// returned bag ends that call's subscriptions and requests.
    std::unique_ptr<platform::rx::DisposeBag> takeCallBag();
    void handleStreamAccess(const ZelStreamAccess& reply);
    void handleAkamaiStreamAccess(const ZelAkamaiStreamAccess& reply);

    std::unique_ptr<platform::rx::DisposeBag> disposeBag_;
    ErrorRelay errorItem_{nullptr};
    UrlRelay finalUrl_{std::nullopt};
    TextRelay akamaiStreamAccessUrlString_{std::nullopt};
};

} // namespace zel
