/*
 * Answers ad requests from a script on the main run loop and logs calls and outcomes as text lines
 * for tests to compare. A loader looks up the request's tag URL and, after the scripted delay,
 * reports a failure or hands over a manager. Once started, the manager asks for a content pause
 * and goes through its ads in a chain of delayed steps, each ad's end starting the next, until it
 * asks for content to resume. Delayed steps and delegates are held weakly, so a step lapses when
 * its loader or manager is gone.
 */
#include "zel/testing/platform/ads/ScriptedAds.hpp"

#include "zel/platform/RunLoop.hpp"

namespace zel::platform::ads {

class ScriptedAdsLoader : public AdsLoader, public std::enable_shared_from_this<ScriptedAdsLoader> {
public:
    explicit ScriptedAdsLoader(std::shared_ptr<ScriptedAdsBackend> backend)
        : backend_(std::move(backend)) {}

    void setDelegate(std::weak_ptr<AdsLoaderDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }

    void requestAds(std::shared_ptr<const AdsRequest> request) override {
        const auto url = request->adTagUrl.value_or("");
        backend_->log.push_back("request " + url);
        backend_->requests.push_back(request);
        // Copied into the delayed block, so changing the script afterwards does not alter a
        // request already under way.
        ScriptedAdTag tag;
        if (auto it = backend_->tags_.find(url); it != backend_->tags_.end())
            tag = it->second;
        else
            tag.loadError = AdError{AdErrorCode::noAds, "nothing scripted for " + url};
        std::weak_ptr<ScriptedAdsLoader> weak = weak_from_this();
        RunLoop::main()->postAfter(tag.loadDelay, [weak, request, tag, url] {
            auto self = weak.lock();
            if (!self)
                return;
            // Looked up when the answer is due, so a delegate set after the request still receives
            // it.
            auto delegate = self->delegate_.lock();
            if (tag.loadError) {
                self->backend_->log.push_back("failed " + url);
                if (delegate)
                    delegate->adsLoaderDidFail(*self, request, *tag.loadError);
                return;
            }
            auto manager = std::make_shared<ScriptedAdsManager>(*self->backend_, tag.ads);
            self->backend_->managers.push_back(manager);
            // Logged before the delegate is called, so that this line comes ahead of what the
            // delegate makes the manager log.
            self->backend_->log.push_back("loaded " + url);
            if (delegate)
                delegate->adsLoaderDidLoad(*self, AdsLoadedData{manager, request});
        });
    }

private:
    std::shared_ptr<ScriptedAdsBackend> backend_;
    std::weak_ptr<AdsLoaderDelegate> delegate_;
};

std::shared_ptr<ScriptedAdsBackend> ScriptedAdsBackend::install() {
    auto backend = std::make_shared<ScriptedAdsBackend>();
    AdsBackend::setShared(backend);
    return backend;
}

std::shared_ptr<AdsLoader> ScriptedAdsBackend::makeLoader() {
    return std::make_shared<ScriptedAdsLoader>(shared_from_this());
}

// Runs call after the delay unless the manager is gone, destroyed or has begun another ad since.
// playAd raises the generation, so steps left over from an earlier ad are dropped.
template <class Call> void ScriptedAdsManager::later(double seconds, Call call) {
    std::weak_ptr<ScriptedAdsManager> weak = weak_from_this();
    RunLoop::main()->postAfter(seconds, [weak, generation = generation_, call] {
        auto self = weak.lock();
        if (self && !self->destroyed_ && self->generation_ == generation)
            call(*self);
    });
}

void ScriptedAdsManager::emit(AdEventType type) {
    backend_->log.push_back(std::string("event ") + toString(type));
    AdEvent event;
    event.type = type;
    // Without a current ad the id stays empty. Positions count from one: index 0 of two ads is
    // reported as 1 of 2.
    event.adId = index_ < ads_.size() ? ads_[index_].id : std::string();
    event.adPosition = static_cast<int>(index_) + 1;
    event.totalAds = static_cast<int>(ads_.size());
    if (auto delegate = delegate_.lock())
        delegate->adsManagerDidReceiveAdEvent(*this, event);
}

void ScriptedAdsManager::initialize(const AdsRenderingSettings&) {
    backend_->log.push_back("initialize");
    // Put off to a later turn of the loop, so the delegate does not hear of it from inside
    // initialize.
    later(0.0, [](ScriptedAdsManager& self) { self.emit(AdEventType::loaded); });
}

void ScriptedAdsManager::start() {
    backend_->log.push_back("start");
    later(0.0, [](ScriptedAdsManager& self) {
        if (auto delegate = self.delegate_.lock())
            delegate->adsManagerDidRequestContentPause(self);
        self.playAd(0);
    });
}

void ScriptedAdsManager::playAd(std::size_t index) {
    // The delegate may have destroyed the manager while handling the previous ad's complete event.
    if (destroyed_)
        return;
    index_ = index;
    // Raised before the new ad's steps are scheduled, so that they carry its generation and older
    // ones lapse.
    ++generation_;
    emit(AdEventType::started);
    const auto& ad = ads_[index];
    // A failure at or past the end is ignored: an ad of 10 s with failAt 10 completes normally,
    // with failAt 4 it stops after 4 s.
    if (ad.failAt && *ad.failAt < ad.duration) {
        later(*ad.failAt, [](ScriptedAdsManager& self) {
            self.backend_->log.push_back("error");
            // Set before the delegate is told, so that no further step runs. An error ends the
            // whole run: the remaining ads are not played and no content resume is requested.
            self.destroyed_ = true;
            if (auto delegate = self.delegate_.lock())
                delegate->adsManagerDidReceiveAdError(self, self.ads_[self.index_].error);
        });
        return;
    }
    later(ad.duration, [](ScriptedAdsManager& self) {
        self.emit(AdEventType::complete);
        if (self.index_ + 1 < self.ads_.size()) {
            self.playAd(self.index_ + 1);
            return;
        }
        self.emit(AdEventType::allAdsCompleted);
        if (auto delegate = self.delegate_.lock())
            delegate->adsManagerDidRequestContentResume(self);
    });
}

void ScriptedAdsManager::pause() {
    backend_->log.push_back("pause");
    paused_ = true;
}

void ScriptedAdsManager::resume() {
    backend_->log.push_back("resume");
    paused_ = false;
}

void ScriptedAdsManager::skip() {
    backend_->log.push_back("skip");
}

// Stops both ways out: pending steps see destroyed_ and lapse, and with the delegate released no
// event is delivered.
void ScriptedAdsManager::destroy() {
    backend_->log.push_back("destroy");
    destroyed_ = true;
    delegate_.reset();
}

} // namespace zel::platform::ads
