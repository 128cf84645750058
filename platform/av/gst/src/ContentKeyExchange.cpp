/*
 * Gets content keys by sending requests to the resource loader and blocking the caller of key()
 * until the answer, the time limit or stop(). askAhead can send a request early; it waits in
 * `ahead_` until key() takes it over. The mutex in Shared guards the two collections and the state
 * of each request, and it is released before calls to the loader or to a request, whose callbacks
 * lock it again.
 */
#include "ContentKeyExchange.hpp"

#include "ClearKey.hpp"

#include "zel/platform/av/AssetResourceLoader.hpp"
#include "zel/platform/av/ClearKeySet.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace zel::platform::av {

/// What the requests waiting for keys share with the loader's finish, which may come after the
/// exchange is gone.
struct ContentKeyExchange::Shared {
    // Also guards `asked_`, `ahead_` and the fields of every KeyState.
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
};

// One per request, filled in by the request's callbacks and read by key() under the shared mutex.
struct ContentKeyExchange::KeyState {
    bool finished = false;
    Data keyId;
};

ContentKeyExchange::ContentKeyExchange(std::weak_ptr<AssetResourceLoader> loader,
                                       std::chrono::steady_clock::duration wait)
    : loader_(std::move(loader)), wait_(wait), shared_(std::make_shared<Shared>()) {}

ContentKeyExchange::~ContentKeyExchange() {
    stop();
}

ContentKeyExchange::Pending ContentKeyExchange::makeRequest(const std::string& uri) const {
    auto state = std::make_shared<KeyState>();
    // The callbacks hold the shared state and not `this`, so they may still run after the exchange
    // is destroyed.
    auto request = AssetResourceLoadingRequest::create(
        uri,
        [shared = shared_, state](const Data& certificate, const Data& contentId) {
            auto keyId = ClearKey::keyIdFor(contentId);
            {
                std::lock_guard lock(shared->mutex);
                // Kept because key() needs it later to find the right key in the response.
                state->keyId = keyId;
            }
            return ClearKey::licenceRequest(certificate, keyId);
        },
        [shared = shared_, state](const AssetResourceLoadingRequest&) {
            std::lock_guard lock(shared->mutex);
            state->finished = true;
            shared->changed.notify_all();
        });
    return {std::move(request), std::move(state)};
}

void ContentKeyExchange::askAhead(const std::vector<std::string>& keyUris) {
    // Only when the playlist names one key, which the demuxer needs whatever segment it starts
    // at, and only once per key: a key asked for before takes the demuxer's road as it comes.
    if (keyUris.empty() || std::any_of(keyUris.begin(), keyUris.end(), [&](const std::string& uri) {
            return uri != keyUris.front();
        }))
        return;
    // Here the list is one address, perhaps repeated: A, A asks for A, while A, B asks for
    // nothing.
    const auto& uri = keyUris.front();
    auto owner = loader_.lock();
    if (!owner)
        return;
    std::shared_ptr<AssetResourceLoadingRequest> request;
    {
        // Marked as asked and put in `ahead_` under one lock. key() may therefore take the request
        // before it is issued below, and then simply waits for it.
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping || !asked_.insert(uri).second)
            return;
        request = ahead_.emplace(uri, makeRequest(uri)).first->second.request;
    }
    owner->issueRequest(request);
}

ContentKeyExchange::Answer ContentKeyExchange::key(const std::string& uri) {
    std::optional<Pending> pending;
    {
        std::lock_guard lock(shared_->mutex);
        if (auto ahead = ahead_.find(uri); ahead != ahead_.end()) {
            // Taken out of the map, so the request serves one call; a later call for the same
            // address sends a new one.
            pending = std::move(ahead->second);
            ahead_.erase(ahead);
        } else {
            // Keeps a later askAhead from asking for this key again.
            asked_.insert(uri);
        }
    }
    if (!pending) {
        auto owner = loader_.lock();
        if (!owner)
            return Failure{{MediaErrorCode::contentIsProtected,
                            "The stream is protected and nothing answers its keys", uri},
                           true};
        pending = makeRequest(uri);
        owner->issueRequest(pending->request);
    }
    const auto& request = pending->request;
    const auto& state = pending->state;
    Data keyId;
    {
        std::unique_lock lock(shared_->mutex);
        // The full wait starts here even for a request sent ahead. The condition is checked before
        // sleeping, so an answer that is already there returns at once.
        shared_->changed.wait_for(lock, wait_,
                                  [&] { return state->finished || shared_->stopping; });
        // An answer that came is used even if stop() was called meanwhile; only an unfinished
        // request is given up.
        if (!state->finished) {
            if (shared_->stopping)
                return GivenUp{};
            return Failure{
                {MediaErrorCode::contentIsNotAuthorized, "The content key did not come in time"}};
        }
        keyId = state->keyId;
    }
    if (auto error = request->error())
        return Failure{{MediaErrorCode::contentIsNotAuthorized, "The content key was refused",
                        error->description}};
    // A response that can't be read and one without this key id end in the same failure.
    const auto keySet = ClearKeySet::read(request->respondedData());
    if (auto key = keySet ? keySet->keyFor(keyId) : std::nullopt)
        return std::move(*key);
    return Failure{
        {MediaErrorCode::contentIsNotAuthorized, "The key response holds no usable key"}};
}

// Wakes the calls waiting in key(), which return GivenUp. A second call, such as the destructor's,
// finds nothing left to finish.
void ContentKeyExchange::stop() {
    std::map<std::string, Pending> unasked;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->changed.notify_all();
        // Taken out under the lock but finished after it, because finishing runs the callback that
        // locks the same mutex.
        unasked.swap(ahead_);
    }
    // A key the demuxer never came for is not needed any more: its exchange goes no further.
    for (auto& [uri, pending] : unasked)
        pending.request->finishLoadingWithError({MediaErrorCode::contentIsNotAuthorized,
                                                 "The player stopped before it needed the key"});
}

} // namespace zel::platform::av
