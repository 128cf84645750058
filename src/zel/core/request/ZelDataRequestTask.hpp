#pragma once

#include "zel/core/request/ZelDataRequestTaskLoader.hpp"
#include "zel/core/request/ZelParser.hpp"
#include "zel/core/request/ZelUrlRequest.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/rx/Single.hpp"

#include <memory>

namespace zel {

/// One exchange: a request, the loader and a parser. It yields one parsed value or one error,
/// on the main loop, and keeps itself alive until then, so callers need not hold it.
/// Disposing the subscriber's handle stops nothing: exchange and parse run to their end, but
/// the subscriber's callbacks, and whatever they hold, are let go at once.
template <class Parser>
class ZelDataRequestTask : public std::enable_shared_from_this<ZelDataRequestTask<Parser>> {
public:
    using ParseResult = typename Parser::ParseResult;

    static std::shared_ptr<ZelDataRequestTask> create(ZelUrlRequest request,
                                                      std::shared_ptr<Parser> parser) {
        return std::shared_ptr<ZelDataRequestTask>(
            new ZelDataRequestTask(std::move(request), std::move(parser)));
    }

    platform::rx::Single<ParseResult> asObservable() {
        auto self = this->shared_from_this();
        return platform::rx::Single<ParseResult>(
            [self](platform::rx::SingleObserver<ParseResult> observer) {
                self->start(std::move(observer));
                return platform::rx::emptyDisposable();
            });
    }

    const ZelUrlRequest& urlRequest() const { return urlRequest_; }

private:
    ZelDataRequestTask(ZelUrlRequest request, std::shared_ptr<Parser> parser)
        : disposeBag_(std::make_unique<platform::rx::DisposeBag>()), parser_(std::move(parser)),
          loader_(defaultLoaderType()()), urlRequest_(std::move(request)) {}

    void start(platform::rx::SingleObserver<ParseResult> observer) {
        auto self = this->shared_from_this();
        if (!disposeBag_)
            disposeBag_ = std::make_unique<platform::rx::DisposeBag>();
        // The subscription sits in the task's own bag; it holds the task until the reply.
        auto subscription = loader_->request(urlRequest_)
                                .subscribe(
                                    [self, observer](const std::vector<std::uint8_t>& data) {
                                        try {
                                            auto value = self->parser_->parse(data);
                                            observer.success(value);
                                        } catch (...) {
                                            observer.error(std::current_exception());
                                        }
                                        self->finish();
                                    },
                                    [self, observer](std::exception_ptr error) {
                                        observer.error(std::move(error));
                                        self->finish();
                                    });
        // A loader that answered at once has already finished the task.
        if (disposeBag_)
            disposeBag_->insert(std::move(subscription));
    }

    /// Ends the exchange's subscription and with it the task's hold on itself.
    void finish() { disposeBag_.reset(); }

    std::unique_ptr<platform::rx::DisposeBag> disposeBag_;
    std::shared_ptr<Parser> parser_;
    std::shared_ptr<ZelDataRequestTaskLoaderNSURLSession> loader_;
    ZelUrlRequest urlRequest_;
};

} // namespace zel
