/*
 * Obtains certificates, tokens and key responses as singles that do their work on subscription. A
 * key response takes three steps: fetch a token, build the licence address from it, then post the
 * key request data there. Certificates and tokens are cached under one mutex; a cached value is
 * delivered first, and the request that refreshes it still follows. Subscriptions are kept in one
 * bag, and their callbacks hold the provider where they still need it. Missing or unacceptable
 * addresses are reported through the single and not thrown.
 */
#include "zel/providers/drm/ZelDRMProviderVerimatrix.hpp"

#include "zel/ZelError.hpp"
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/core/request/ZelDataRequestTask.hpp"
#include "zel/platform/Base64.hpp"
#include "zel/platform/PercentEncoding.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/providers/drm/ZelDRMParsersVerimatrix.hpp"

#include <arpa/inet.h>

#include <map>
#include <utility>

namespace zel {

namespace rx = platform::rx;
using platform::Url;

namespace {

std::exception_ptr configError(const char* description) {
    return std::make_exception_ptr(
        errorWith(ZelErrorType::configError, description, 0, std::nullopt));
}

/// Requests go out from the main loop, where the request machinery and the replies live.
void onMainLoop(std::function<void()> work) {
    // On the loop's own thread the work runs before this returns; from any other thread it is
    // queued and runs after the caller has gone on. The work must therefore own whatever it uses.
    auto loop = platform::RunLoop::main();
    if (loop->isLoopThread())
        work();
    else
        loop->post(std::move(work));
}

// The parser type decides the result: the token parser gives a single of text, the certificate and
// licence parsers give bytes. The callers put the subscription in disposeBag_, which holds it
// while the request is under way.
template <class Parser> rx::Single<typename Parser::ParseResult> send(ZelUrlRequest request) {
    return ZelDataRequestTask<Parser>::create(std::move(request), std::make_shared<Parser>())
        ->asObservable();
}

} // namespace

// A null configuration becomes a default one, so drm_ is never null and the other methods read it
// unchecked.
ZelDRMProviderVerimatrix::ZelDRMProviderVerimatrix(const std::shared_ptr<ZelDRM>& drm)
    : drm_(drm ? drm : std::make_shared<ZelDRM>()) {}

// Returns a copy made under the lock, so no caller keeps a reference to a value that a later reply
// may replace on another thread.
std::optional<std::string> ZelDRMProviderVerimatrix::loadedDrmToken() const {
    std::lock_guard lock(mutex_);
    return loadedDrmToken_;
}

std::optional<ZelDRMProvider::Bytes> ZelDRMProviderVerimatrix::loadedCertificate() const {
    std::lock_guard lock(mutex_);
    return loadedCertificate_;
}

rx::Single<ZelDRMProvider::Bytes> ZelDRMProviderVerimatrix::certificate() {
    auto self = shared_from_this();
    return rx::Single<Bytes>::create([self](rx::SingleObserver<Bytes> single) {
        // The lock is already released when the cached value is delivered, and there is no return
        // here: the code below still runs and refreshes the cache.
        if (auto cached = self->loadedCertificate())
            single.success(*cached);
        if (!self->drm_->certificate) {
            single.error(configError("Certificate Url is nil!"));
            return rx::emptyDisposable();
        }
        ZelUrlRequest request(*self->drm_->certificate, ZelUrlRequestMethod::get);
        // The lambda is mutable so that the request can be moved out of it; a const capture would
        // be copied instead.
        onMainLoop([self, single, request = std::move(request)]() mutable {
            self->disposeBag_.insert(
                send<ZelDRMCertificateParserVerimatrix>(std::move(request))
                    .subscribe(
                        [self, single](const Bytes& body) {
                            {
                                // The inner scope frees the mutex before success() runs. A
                                // subscriber that called loadedCertificate() while it was held
                                // would lock the same non-recursive mutex twice.
                                std::lock_guard lock(self->mutex_);
                                self->loadedCertificate_ = body;
                            }
                            single.success(body);
                        },
                        [single](std::exception_ptr error) { single.error(std::move(error)); }));
        });
        return rx::emptyDisposable();
    });
}

// A URL without a scheme or host is refused first, so the comparisons below have values to read.
bool ZelDRMProviderVerimatrix::mayCarryAuthorization(const Url& url) {
    const auto& scheme = url.scheme();
    const auto& host = url.host();
    if (!scheme || !host || host->empty())
        return false;
    if (*scheme == "https")
        return true;
    if (*scheme != "http")
        return false;
    // "::1" is compared as text because the AF_INET parse below accepts IPv4 literals only.
    if (*host == "localhost" || *host == "::1")
        return true;
    // Only an address literal in 127.0.0.0/8 is loopback; "127.example" is a name like any other.
    in_addr address{};
    return inet_pton(AF_INET, host->c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

rx::Single<std::string> ZelDRMProviderVerimatrix::token() {
    auto self = shared_from_this();
    return rx::Single<std::string>::create([self](rx::SingleObserver<std::string> single) {
        if (auto cached = self->loadedDrmToken())
            single.success(*cached);
        const auto& url = self->drm_->tokenUrl;
        if (!url) {
            single.error(configError("DrmToken Url or authorization is nil!"));
            return rx::emptyDisposable();
        }
        // The request carries the viewer's authorization: never over plain http to another
        // machine.
        if (!mayCarryAuthorization(*url)) {
            single.error(configError("DrmToken Url must use https!"));
            return rx::emptyDisposable();
        }
        ZelUrlRequest request(*url, ZelUrlRequestMethod::post);
        std::map<std::string, std::string> headers;
        bool usable = true;
        // Only the entry named exactly "authorization" is considered; other custom data does not
        // go to the token service.
        for (const auto& [key, value] : self->drm_->customData) {
            if (key != "authorization")
                continue;
            if (const auto* text = value.get<std::string>())
                headers.emplace(key, *text);
            else
                usable = false;
        }
        if (usable)
            request.httpHeaderFields = std::move(headers);
        onMainLoop([self, single, request = std::move(request)]() mutable {
            self->disposeBag_.insert(
                send<ZelDRMTokenParserVerimatrix>(std::move(request))
                    .subscribe(
                        [self, single](const std::string& token) {
                            {
                                // Stored before it is delivered, and unlocked in between for the
                                // same reason as the certificate: subscribers may read the cache.
                                std::lock_guard lock(self->mutex_);
                                self->loadedDrmToken_ = token;
                            }
                            single.success(token);
                        },
                        [single](std::exception_ptr error) { single.error(std::move(error)); }));
        });
        return rx::emptyDisposable();
    });
}

Url ZelDRMProviderVerimatrix::licenseUrl(const Url& base, const std::string& token) {
    const auto escaped =
        platform::percentEncode(token, platform::CharacterSet::urlQueryValueAllowed);
    const auto& text = base.absoluteString();
    // A query such as "id=7&auth=" is waiting for its value, so the token "abc" makes it
    // "id=7&auth=abc". A query "id=7" gets a separate item instead. An address with a fragment
    // also takes that way, since text added at its end would land in the fragment and not in the
    // query.
    if (const auto& query = base.query();
        query && query->ends_with('=') && text.find('#') == std::string::npos) {
        if (auto url = Url::parse(text + escaped))
            return *url;
        throw ZelDataRequestError(std::nullopt, std::string("bad URL (-1000)"));
    }
    return base.appendingQueryItem("token", token);
}

rx::Single<Url> ZelDRMProviderVerimatrix::composeLicenseUrl() {
    auto self = shared_from_this();
    return rx::Single<Url>::create([self](rx::SingleObserver<Url> single) {
        // Read before the token is asked for, so a missing licence address ends here without a
        // token request.
        const auto base = self->drm_->licenseAcquisitionUrl;
        if (!base) {
            single.error(configError("License Url is nil!"));
            return rx::emptyDisposable();
        }
        self->disposeBag_.insert(
            self->token()
                .observeOn(rx::MainScheduler::instance())
                .subscribe(
                    [single, base](const std::string& token) {
                        // licenseUrl throws when the joined text is no URL. The exception is
                        // turned into an error of the single here and does not escape into the
                        // scheduler.
                        try {
                            single.success(licenseUrl(*base, token));
                        } catch (...) {
                            single.error(std::make_exception_ptr(
                                ZelDataRequestError(std::nullopt, std::string("bad URL (-1000)"))));
                        }
                    },
                    [single](std::exception_ptr error) { single.error(std::move(error)); }));
        return rx::emptyDisposable();
    });
}

rx::Single<ZelDRMProvider::Bytes>
ZelDRMProviderVerimatrix::contentKeyContext(const Bytes& spcData) {
    auto self = shared_from_this();
    return rx::Single<Bytes>::create([self, spcData](rx::SingleObserver<Bytes> single) {
        // Holds its own copy of the key request data, because it may run long after
        // contentKeyContext has returned.
        auto sendLicence = [self, single, spcData](const Url& url) {
            ZelUrlRequest request(url, ZelUrlRequestMethod::post);
            request.httpHeaderFields = std::map<std::string, std::string>{
                {"Content-type", "application/x-www-form-urlencoded"}};
            request.params = ZelFormParameters{{"spc", platform::base64Encode(spcData)}};
            self->disposeBag_.insert(
                send<ZelDRMLicenseParserVerimatrix>(std::move(request))
                    .subscribe(
                        [single](const Bytes& key) { single.success(key); },
                        [single](std::exception_ptr error) { single.error(std::move(error)); }));
        };
        // The licence address comes on the main loop already. Made from the token reply, it is
        // used at once rather than after another turn of the loop, which the viewer would wait
        // for; made while this subscribes (from a cached token) it waits for a later turn, so
        // that the token request the token step still sends goes out before the licence
        // request.
        auto subscribing = std::make_shared<bool>(true);
        // The flag is true only while this subscribe call runs, so a callback that sees it set was
        // called from inside it. It lives on the heap because the callback can also come later,
        // when this function's locals are gone.
        self->disposeBag_.insert(self->composeLicenseUrl().subscribe(
            [subscribing, sendLicence](const Url& url) {
                if (*subscribing)
                    rx::MainScheduler::instance()->schedule(
                        [sendLicence, url] { sendLicence(url); });
                else
                    sendLicence(url);
            },
            [single](std::exception_ptr error) {
                // A missing address can be reported while the subscribe call is still running;
                // scheduling the error delivers it from the main loop, as with replies.
                rx::MainScheduler::instance()->schedule([single, error] { single.error(error); });
            }));
        *subscribing = false;
        return rx::emptyDisposable();
    });
}

} // namespace zel
