/*
 * Gives URLs, strings and finished configurations one common way to deliver a player configuration
 * through a Single. A string is parsed into a URL, a URL is either downloaded or read from a local
 * file, and both routes end in ZelPlayerConfigParser. Failures to parse or load reach the
 * subscriber as errors, not as exceptions from asPlayerConfig.
 */
#include "zel/config/ZelPlayerConfigConvertible.hpp"

#include "zel/ZelError.hpp"
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/core/config/ZelPlayerConfigParser.hpp"
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/core/request/ZelDataRequestTask.hpp"
#include "zel/platform/PercentEncoding.hpp"
#include "zel/platform/RunLoop.hpp"

#include <fstream>
#include <iterator>

namespace zel {

namespace {

using ConfigSingle = platform::rx::Single<std::shared_ptr<ZelPlayerConfig>>;

class ConfigFromUrl : public ZelPlayerConfigConvertible {
public:
    explicit ConfigFromUrl(platform::Url url) : url_(std::move(url)) {}

    ConfigSingle asPlayerConfig() const override {
        // The lambda below captures this copy and not the object, so the Single stays usable after
        // the converter is gone.
        auto url = url_;
        // Only the exact scheme "file" takes the local route; a URL without a scheme goes to the
        // download like the rest.
        if (url.scheme() == std::optional<std::string>("file"))
            return fromFile(url);
        // The request is created inside the subscribe function, so building the Single alone loads
        // nothing.
        return ConfigSingle(
            [url](platform::rx::SingleObserver<std::shared_ptr<ZelPlayerConfig>> observer) {
                ZelDataRequestTask<ZelPlayerConfigParser>::create(
                    ZelUrlRequest(url, ZelUrlRequestMethod::get),
                    std::make_shared<ZelPlayerConfigParser>(url))
                    ->asObservable()
                    .subscribe(
                        [observer](const std::shared_ptr<ZelPlayerConfig>& config) {
                            observer.success(config);
                        },
                        [observer](std::exception_ptr e) { observer.error(std::move(e)); });
                // The download runs to its end whatever the subscriber does.
                return platform::rx::emptyDisposable();
            });
    }

private:
    /// Read like a download: the result arrives on the main loop, never inside subscribe.
    static ConfigSingle fromFile(platform::Url url) {
        return ConfigSingle(
            [url](platform::rx::SingleObserver<std::shared_ptr<ZelPlayerConfig>> observer) {
                // The posted task runs after this function has returned, so it holds its own
                // copies of the URL and the observer.
                platform::RunLoop::main()->post([url, observer] {
                    // File names on disk are not percent-encoded: "/my%20config.json" opens "/my
                    // config.json". If decoding fails, the path is tried as written.
                    auto path = platform::percentDecode(url.path()).value_or(url.path());
                    std::ifstream in(path, std::ios::binary);
                    if (!in) {
                        observer.error(std::make_exception_ptr(
                            ZelDataRequestError(std::nullopt, "cannot read " + path)));
                        // Ends the task after the error, so the observer receives one outcome and
                        // the parser never sees an unopened file.
                        return;
                    }
                    // The extra parentheses around the first argument are needed; without them the
                    // line would declare a function.
                    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                                    std::istreambuf_iterator<char>());
                    // The parser reports bad content by throwing. Nothing above this task on the
                    // main loop would handle that, so the exception is passed to the observer.
                    try {
                        observer.success(ZelPlayerConfigParser(url).parse(bytes));
                    } catch (...) {
                        observer.error(std::current_exception());
                    }
                });
                // Disposing does not withdraw the posted task; the file is still read and the
                // result delivered to the observer.
                return platform::rx::emptyDisposable();
            });
    }

    platform::Url url_;
};

// Keeps the text unparsed until a configuration is asked for, so creating it from a bad address
// does not fail yet.
class ConfigFromString : public ZelPlayerConfigConvertible {
public:
    explicit ConfigFromString(std::string text) : text_(std::move(text)) {}

    ConfigSingle asPlayerConfig() const override {
        // The temporary converter may be destroyed right away, because its Single holds its own
        // copy of the URL.
        if (auto url = platform::Url::parse(text_))
            return ConfigFromUrl(*url).asPlayerConfig();
        return ConfigSingle(
            [](platform::rx::SingleObserver<std::shared_ptr<ZelPlayerConfig>> observer) {
                // A text that is no URL is reported on subscription as configLoadError, so callers
                // handle it in the same place as a failed download.
                observer.error(std::make_exception_ptr(error(ZelErrorType::configLoadError)));
                return platform::rx::emptyDisposable();
            });
    }

private:
    std::string text_;
};

} // namespace

std::shared_ptr<ZelPlayerConfigConvertible> ZelPlayerConfigConvertible::fromUrl(platform::Url url) {
    return std::make_shared<ConfigFromUrl>(std::move(url));
}

std::shared_ptr<ZelPlayerConfigConvertible>
ZelPlayerConfigConvertible::fromString(std::string text) {
    return std::make_shared<ConfigFromString>(std::move(text));
}

// Delivers this same object, not a copy, so changes made by the receiver show up here.
// shared_from_this on a const object gives a pointer to const, hence the cast, and it needs the
// object to be owned by a shared_ptr, as create ensures; otherwise it throws std::bad_weak_ptr.
ConfigSingle ZelPlayerConfig::asPlayerConfig() const {
    auto self = std::const_pointer_cast<ZelPlayerConfig>(shared_from_this());
    return ConfigSingle::just(self);
}

} // namespace zel
