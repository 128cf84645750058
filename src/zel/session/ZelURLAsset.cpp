#include "zel/session/ZelURLAsset.hpp"

#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/rx/Scheduler.hpp"
#include "zel/providers/ZelPlayerStreamUrlComposer.hpp"
#include "zel/providers/ZelStreamUrlProvider.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"
#include "zel/session/StreamUrlPolicy.hpp"

namespace zel {

std::shared_ptr<ZelURLAsset> ZelURLAsset::create(std::shared_ptr<ZelPlayerConfig> config,
                                                 const ZelStreamUrlProviderFactory& factory) {
    const auto input = config ? config->streamUrlProviderInput() : std::nullopt;
    // Without an input there is no provider name: the direct provider, which then gets no data.
    auto provider = factory.createStreamUrlProvider(input ? input->providerClass : "");
    std::optional<JsonObject> data = input ? input->data : std::nullopt;
    std::shared_ptr<ZelURLAsset> asset(
        new ZelURLAsset(std::move(config), std::move(provider), std::move(data)));
    asset->createValidationTimer();
    return asset;
}

ZelURLAsset::ZelURLAsset(std::shared_ptr<ZelPlayerConfig> config,
                         std::shared_ptr<ZelStreamUrlProvider> provider,
                         std::optional<JsonObject> providerInputData)
    : state_(std::make_shared<StateRelay>(ZelURLAssetState::invalid())), config_(std::move(config)),
      provider_(std::move(provider)), providerInputData_(std::move(providerInputData)),
      disposeBag_(std::make_unique<platform::rx::DisposeBag>()) {}

ZelURLAsset::~ZelURLAsset() {
    if (validationTimer_)
        validationTimer_->invalidate();
}

bool ZelURLAsset::isRequesting() const {
    return requesting_;
}

void ZelURLAsset::createValidationTimer() {
    // The timer holds the asset weakly and ends with it, so an asset nobody released still
    // leaves no timer behind.
    std::weak_ptr<ZelURLAsset> weak = weak_from_this();
    validationTimer_ =
        platform::Timer::scheduled(validationInterval, true, [weak](platform::Timer& timer) {
            if (auto self = weak.lock())
                self->checkValidity();
            else
                timer.invalidate();
        });
}

void ZelURLAsset::checkValidity() {
    if (!state_ || !state_->value().isValid())
        return;
    if (expirationTimeStamp_ < platform::currentTimeSeconds()) {
        streamUrl_.reset();
        setStateValue(ZelURLAssetState::invalid());
    }
}

void ZelURLAsset::refresh() {
    if (released_)
        return;
    // A provider may answer inside this call, and the answer may release this asset and let go
    // of the last hold on it (a failure ends the player's session): nothing here may rest on
    // members that such an answer replaces.
    auto keep = shared_from_this();
    streamUrl_.reset();
    setStateValue(ZelURLAssetState::refreshing());
    if (released_)
        return;
    // A newer request supersedes a running one: its answer could only be stale.
    const auto number = ++requestNumber_;
    disposeBag_ = std::make_unique<platform::rx::DisposeBag>();
    requesting_ = false;
    if (!providerInputData_) {
        setStateValue(ZelURLAssetState::error(error(ZelErrorType::streamAccessConfigInputError)));
        return;
    }
    requesting_ = true;
    std::weak_ptr<ZelURLAsset> weak = weak_from_this();
    auto current = [weak, number]() -> std::shared_ptr<ZelURLAsset> {
        auto self = weak.lock();
        if (!self || self->released_ || number != self->requestNumber_)
            return nullptr;
        self->requesting_ = false;
        return self;
    };
    platform::rx::DisposablePtr subscription;
    try {
        subscription = provider_->streamUrl(*providerInputData_)
                           .observeOn(platform::rx::MainScheduler::instance())
                           .subscribe(
                               [current](const platform::Url& url) {
                                   if (auto self = current())
                                       self->streamUrlProviderSuccess(url);
                               },
                               [current](std::exception_ptr failure) {
                                   if (auto self = current())
                                       self->streamUrlProviderError(failure);
                               });
    } catch (...) {
        if (auto self = current())
            self->streamUrlProviderError(std::current_exception());
    }
    if (!subscription)
        return;
    // An answer given at once may have released the asset or started a newer request: the
    // subscription then belongs to no bag of this request.
    if (released_ || number != requestNumber_ || !disposeBag_)
        subscription->dispose();
    else
        disposeBag_->insert(std::move(subscription));
}

void ZelURLAsset::streamUrlProviderSuccess(const platform::Url& url) {
    auto composed = url;
    if (config_)
        ZelPlayerStreamUrlComposer::composeStreamUrl(composed, *config_);
    if (!isPlayableStreamUrl(composed)) {
        setStateValue(ZelURLAssetState::error(
            errorWith(ZelErrorType::streamUrlProviderErrorProvidingStreamUrl, std::nullopt,
                      std::nullopt, "Only http and https stream URLs are played")));
        return;
    }
    streamUrl_ = std::move(composed);
    expirationTimeStamp_ = platform::currentTimeSeconds() + validityPeriod;
    setStateValue(ZelURLAssetState::valid());
}

void ZelURLAsset::streamUrlProviderError(const std::exception_ptr& failure) {
    // The provider's texts and internal code are kept; its code is not.
    const auto providerError = asZelError(failure);
    auto assetError =
        providerError
            ? errorWith(ZelErrorType::streamUrlProviderErrorProvidingStreamUrl,
                        providerError->localizedDescription(), providerError->internalCode(),
                        providerError->technicalDescription(), std::nullopt)
            : error(ZelErrorType::streamUrlProviderErrorProvidingStreamUrl);
    setStateValue(ZelURLAssetState::error(std::move(assetError)));
}

void ZelURLAsset::release() {
    if (validationTimer_) {
        validationTimer_->invalidate();
        validationTimer_.reset();
    }
    state_.reset();
    disposeBag_.reset();
    requesting_ = false;
    released_ = true;
}

void ZelURLAsset::setStateValue(ZelURLAssetState state) {
    // An observer may release the asset, and with it this relay, while it is told.
    if (auto relay = state_)
        relay->accept(std::move(state));
}

} // namespace zel
