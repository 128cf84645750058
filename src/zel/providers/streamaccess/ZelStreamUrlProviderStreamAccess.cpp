/*
 * Resolves a protected video's stream URL in up to two requests, with three value relays joining
 * the steps. A call clears the previous one, validates its input, subscribes to the relays and
 * then either feeds the token relay or posts to the stream-access endpoint. Replies go back into
 * the relays, whose callbacks start the token request or answer the caller. Subscriptions and
 * requests share one bag, swapped for a fresh one when a call begins and when its outcome arrives.
 */
#include "zel/providers/streamaccess/ZelStreamUrlProviderStreamAccess.hpp"

#include "zel/ZelError.hpp"
#include "zel/core/error/ZelSecretRedaction.hpp"
#include "zel/core/request/ZelDataRequestTask.hpp"
#include "zel/providers/streamaccess/HttpUrl.hpp"
#include "zel/providers/streamaccess/ZelAkamaiStreamAccessParser.hpp"
#include "zel/providers/streamaccess/ZelStreamAccessParser.hpp"

#include <charconv>
#include <utility>

namespace zel {

namespace {

constexpr std::string_view streamAccessUrlKey = "streamAccessUrl";
// The lookup is by exact text, so an input has to spell the key this way to be found.
constexpr std::string_view akamaiStreamAccessUrlKey = "akmaiStreamAccessUrl";
constexpr std::string_view authorizationKey = "authorization";

// Null stands for a missing key as well as for a value that is no text, so callers treat both
// alike.
const std::string* textAt(const JsonObject& data, std::string_view key) {
    auto it = data.find(key);
    return it != data.end() ? it->second.get<std::string>() : nullptr;
}

ZelError notAUrlError(const std::string& text) {
    return errorWith(ZelErrorType::streamUrlProviderErrorProvidingStreamUrl, std::nullopt,
                     std::nullopt, "StreamAccessUrl cannot be created from given Input: " + text);
}

// The input is shown with its secret values redacted: the technical text reaches the error
// overlay, the host's observers and logs, and the input carries the viewer's authorization.
ZelError unexpectedInputError(const JsonObject& data) {
    return errorWith(ZelErrorType::streamUrlProviderUnexpectedInputType, std::nullopt, std::nullopt,
                     "StreamAccess Input Data:" + describeInputData(data) +
                         " does not include expected Type for key " +
                         std::string(akamaiStreamAccessUrlKey) + ": " + "String");
}

// No kind for success and unknown: handleAkamaiStreamAccess then reports its general data error.
// It gets here with success when the reply claimed success but carried no stream URL.
std::optional<ZelErrorType> akamaiErrorType(ZelAkamaiStreamAccessStatus status) {
    switch (status) {
    case ZelAkamaiStreamAccessStatus::restricted:
        return ZelErrorType::akamaiStreamAccessGeoBlockError;
    case ZelAkamaiStreamAccessStatus::blocked:
        return ZelErrorType::akamaiStreamAccessTokenNotValidError;
    case ZelAkamaiStreamAccessStatus::error:
        return ZelErrorType::akamaiStreamAccessStreamNotAvailableError;
    case ZelAkamaiStreamAccessStatus::tokenMissmatch:
        return ZelErrorType::akamaiStreamAccessTokenExpiredError;
    case ZelAkamaiStreamAccessStatus::streamRemoved:
        return ZelErrorType::akamaiStreamAccessStreamRemovedError;
    case ZelAkamaiStreamAccessStatus::success:
    case ZelAkamaiStreamAccessStatus::unknown:
        break;
    }
    return std::nullopt;
}

/// The status text as a decimal number ("-1" is -1): the error's internal code.
std::int64_t statusNumber(ZelAkamaiStreamAccessStatus status) {
    const auto text = rawValue(status);
    // from_chars leaves the number untouched when the text does not start with one, so such a
    // status yields 0.
    std::int64_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

} // namespace

ZelStreamUrlProviderStreamAccess::ZelStreamUrlProviderStreamAccess()
    : disposeBag_(std::make_unique<platform::rx::DisposeBag>()) {}

ZelStreamUrlProviderStreamAccess::~ZelStreamUrlProviderStreamAccess() = default;

void ZelStreamUrlProviderStreamAccess::setDisposeBag(
    std::unique_ptr<platform::rx::DisposeBag> bag) {
    // Replacing the bag destroys the old one and ends what it held. After a null bag, new
    // subscriptions are not stored until takeCallBag puts a fresh bag in place.
    disposeBag_ = std::move(bag);
}

platform::rx::Single<platform::Url>
ZelStreamUrlProviderStreamAccess::streamUrl(const JsonObject& data) {
    // Needs a provider owned by a shared_ptr; shared_from_this throws otherwise. The closure holds
    // the provider and its own copy of the input, so neither has to be kept by the caller until
    // the subscription.
    auto self = shared_from_this();
    return platform::rx::Single<platform::Url>::create(
        [self, data](platform::rx::SingleObserver<platform::Url> single) {
            // The order of these three steps matters. beginCall clears the error relay, so it
            // would wipe a validation error if it ran second; the subscriptions must exist before
            // a value is put into the token relay, because they skip the value already held.
            self->beginCall();
            self->initialValidation(data);
            self->addSubscriptions(single);
            // A named token endpoint wins: the stream-access endpoint is then not asked.
            if (const auto* akamai = textAt(data, akamaiStreamAccessUrlKey)) {
                self->akamaiStreamAccessUrlString_.accept(*akamai);
                return platform::rx::emptyDisposable();
            }
            const auto* text = textAt(data, streamAccessUrlKey);
            // A text that is no URL has already failed the call in the validation.
            if (auto url = parseHttpUrl(text ? *text : std::string())) {
                HeaderFields headers;
                // Without an authorization text the request goes out with no such header, not with
                // an empty one.
                if (const auto* authorization = textAt(data, authorizationKey))
                    headers.emplace(authorizationKey, *authorization);
                self->loadStreamAccess(*url, headers);
            }
            return platform::rx::emptyDisposable();
        });
}

void ZelStreamUrlProviderStreamAccess::beginCall() {
    // An earlier call still under way is superseded: its subscriptions and requests end with
    // its bag, and its error must not answer this call.
    takeCallBag();
    // The error relay hands its held value to a new subscriber at once; null is the value that
    // subscriber ignores.
    errorItem_.accept(nullptr);
}

std::unique_ptr<platform::rx::DisposeBag> ZelStreamUrlProviderStreamAccess::takeCallBag() {
    // The fresh bag is in place before the old one is handed out, so a request started while the
    // caller still holds the old bag lands in the new one.
    return std::exchange(disposeBag_, std::make_unique<platform::rx::DisposeBag>());
}

// Examines one key, chosen by presence and not by kind: a "streamAccessUrl" holding a number gives
// 1100 even when the input also names a valid token endpoint.
void ZelStreamUrlProviderStreamAccess::initialValidation(const JsonObject& data) {
    const auto key =
        data.contains(streamAccessUrlKey) ? streamAccessUrlKey : akamaiStreamAccessUrlKey;
    const auto* text = textAt(data, key);
    if (!text)
        errorItem_.accept(std::make_exception_ptr(unexpectedInputError(data)));
    else if (!parseHttpUrl(*text))
        errorItem_.accept(std::make_exception_ptr(notAUrlError(*text)));
}

void ZelStreamUrlProviderStreamAccess::addSubscriptions(
    const platform::rx::SingleObserver<platform::Url>& single) {
    // A subscription that already yielded the outcome (an error in place before the call
    // subscribed) ends at once; the others live as long as the call's bag.
    auto keep = [this, single](platform::rx::DisposablePtr subscription) {
        // An error already in place runs its callback inside subscribe, before the handle gets
        // here. That callback has swapped the bag, so storing the handle would leave a finished
        // call's subscription in the fresh one.
        if (single.isDone())
            subscription->dispose();
        else if (disposeBag_)
            disposeBag_->insert(std::move(subscription));
    };
    // The relays belong to this provider and so do the subscriptions: `this` outlives them.
    keep(akamaiStreamAccessUrlString_.asObservable().skip(1).subscribe(
        [this](const std::optional<std::string>& text) {
            if (!text)
                return;
            // Checked again because validation does not look at the token endpoint when the input
            // also has a "streamAccessUrl".
            if (auto url = parseHttpUrl(*text))
                loadAkamaiStreamAccess(*url);
            else
                errorItem_.accept(std::make_exception_ptr(notAUrlError(*text)));
        }));
    // The call's bag is taken before the outcome is yielded, so that a subscriber that asks
    // again from inside its callback starts a call of its own that nothing here ends.
    keep(finalUrl_.asObservable().skip(1).subscribe(
        [this, single](const std::optional<platform::Url>& url) {
            if (!url)
                return;
            // Named so that the old bag lives until the callback returns. An unnamed result would
            // be destroyed before the yield, along with the subscription whose callback is
            // running.
            auto ended = takeCallBag();
            single.success(*url);
        }));
    // No skip(1) here, unlike the two above: the validation error was put into the relay before
    // this subscription and is delivered through the replay.
    keep(errorItem_.asObservable().subscribe([this, single](const std::exception_ptr& error) {
        if (!error)
            return;
        auto ended = takeCallBag();
        single.error(error);
    }));
}

void ZelStreamUrlProviderStreamAccess::loadStreamAccess(const platform::Url& url,
                                                        const HeaderFields& authorizationHeader) {
    auto parser = std::make_shared<ZelStreamAccessParser>();
    ZelUrlRequest request(url, ZelUrlRequestMethod::post);
    request.httpHeaderFields = authorizationHeader;
    request.contentType = std::vector<std::string>{"application/json", "text/html"};
    // The parser also builds the error of a failed reply from its body. A code of 999, for
    // instance, lies outside 200 to 210 and 220, so the kind is streamAccessLoadError while 999
    // stays the internal code.
    request.errorComposer = parser;
    // The provider owns the bag, the bag the subscription and the subscription these callbacks; a
    // strong pointer in them would close a cycle.
    std::weak_ptr<ZelStreamUrlProviderStreamAccess> weak = weak_from_this();
    auto subscription =
        ZelDataRequestTask<ZelStreamAccessParser>::create(std::move(request), parser)
            ->asObservable()
            .subscribe(
                [weak](const ZelStreamAccess& reply) {
                    if (auto self = weak.lock())
                        self->handleStreamAccess(reply);
                },
                [weak](std::exception_ptr error) {
                    if (auto self = weak.lock())
                        self->errorItem_.accept(std::move(error));
                });
    if (disposeBag_)
        disposeBag_->insert(std::move(subscription));
}

// A token endpoint goes back through the text relay, so it takes the same path as one named in the
// input. If the reply's endpoint is no URL, both fields are absent, since the parser then leaves
// the stream unread, and the call fails.
void ZelStreamUrlProviderStreamAccess::handleStreamAccess(const ZelStreamAccess& reply) {
    if (reply.akamaiStreamAccessUrl)
        akamaiStreamAccessUrlString_.accept(reply.akamaiStreamAccessUrl->absoluteString());
    else if (reply.streamUrl)
        finalUrl_.accept(reply.streamUrl);
    else
        errorItem_.accept(std::make_exception_ptr(
            errorWith(ZelErrorType::streamAccessError, std::nullopt, std::nullopt,
                      "streamaccess url could not be parsed")));
}

// Sends a plain GET; the authorization header of the first request is not passed on to the token
// endpoint.
void ZelStreamUrlProviderStreamAccess::loadAkamaiStreamAccess(const platform::Url& url) {
    auto parser = std::make_shared<ZelAkamaiStreamAccessParser>();
    ZelUrlRequest request(url, ZelUrlRequestMethod::get);
    request.contentType = std::vector<std::string>{"application/xml", "text/html"};
    std::weak_ptr<ZelStreamUrlProviderStreamAccess> weak = weak_from_this();
    auto subscription =
        ZelDataRequestTask<ZelAkamaiStreamAccessParser>::create(std::move(request), parser)
            ->asObservable()
            .subscribe(
                [weak](const ZelAkamaiStreamAccess& reply) {
                    if (auto self = weak.lock())
                        self->handleAkamaiStreamAccess(reply);
                },
                [weak](std::exception_ptr error) {
                    if (auto self = weak.lock())
                        self->errorItem_.accept(std::move(error));
                });
    if (disposeBag_)
        disposeBag_->insert(std::move(subscription));
}

void ZelStreamUrlProviderStreamAccess::handleAkamaiStreamAccess(
    const ZelAkamaiStreamAccess& reply) {
    // A stream URL settles the call whatever the status says; the status is consulted only without
    // one.
    if (reply.streamUrl) {
        finalUrl_.accept(reply.streamUrl);
        return;
    }
    const auto type = reply.status ? akamaiErrorType(*reply.status) : std::nullopt;
    if (!type) {
        // Taken literally, not looked up: the one text of this error.
        errorItem_.accept(
            std::make_exception_ptr(errorWith(ZelErrorType::akamaiStreamAccessStreamDataError,
                                              "streamaccess url could not be parsed")));
        return;
    }
    // The status can be dereferenced here because a kind is found only when the reply has one.
    errorItem_.accept(std::make_exception_ptr(
        errorWith(*type, reply.comment, statusNumber(*reply.status), reply.statusText)));
}

} // namespace zel
