/*
 * Loads web pictures into views, with a cache limited by bytes and one request per address however
 * many callers wait for it. load answers from the cache, joins a request in flight or sends a new
 * one; the reply is decoded on a serial queue and posted to the main loop, where complete caches
 * the picture and finish answers each waiter. State has no lock, so the decoding job reads none of
 * its fields and only passes the result back.
 */
#include "zel/platform/ui/HttpImageLoader.hpp"

#include "ImageDecoder.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/SerialQueue.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/net/HttpLoader.hpp"
#include "zel/platform/ui/ImageView.hpp"

#include <algorithm>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

namespace zel::platform::ui {

// Callbacks hold this through a shared_ptr, so requests under way can finish after the loader
// itself is gone.
struct HttpImageLoader::State {
    struct Waiter {
        std::weak_ptr<ImageView> view;
        std::uint64_t serial = 0;
        Completion completion;
    };

    explicit State(Limits l) : limits(l) {}

    Limits limits;
    // The latest load of each view; an older answer that arrives later is dropped.
    std::map<std::weak_ptr<ImageView>, std::uint64_t, std::owner_less<std::weak_ptr<ImageView>>>
        serials;
    std::uint64_t next = 0;
    // Most recently used first.
    std::list<std::pair<std::string, ImagePtr>> cache;
    // Points into the list above, whose iterators survive insertion, splicing and the removal of
    // other entries.
    std::unordered_map<std::string, std::list<std::pair<std::string, ImagePtr>>::iterator> cached;
    std::size_t cachedBytes = 0;
    std::map<std::string, std::vector<Waiter>> inFlight;
    std::shared_ptr<SerialQueue> decoder;
    std::weak_ptr<RunLoop> decoderLoop;

    // Decoding a large picture takes longer than a frame, so it runs on a queue of its own.
    SerialQueue& decoderFor(const std::shared_ptr<RunLoop>& loop) {
        // A loop that has gone locks to null and so differs from the one passed in, which replaces
        // the queue as well.
        if (!decoder || decoderLoop.lock() != loop) {
            decoder = loop->makeSerialQueue("zel.platform.ui.imageDecoding");
            decoderLoop = loop;
        }
        return *decoder;
    }

    void finish(const Waiter& waiter, const ImagePtr& image) {
        if (auto view = waiter.view.lock()) {
            // If a view loads A with serial 7 and then B with serial 8, a late A is not shown, but
            // its completion still runs with the picture.
            auto found = serials.find(view);
            if (found != serials.end() && found->second == waiter.serial)
                view->setImage(image);
        }
        if (waiter.completion)
            waiter.completion(image);
    }

    ImagePtr lookUp(const std::string& key) {
        auto found = cached.find(key);
        if (found == cached.end())
            return nullptr;
        // Relinks the entry at the front without copying, so the stored iterator stays right.
        cache.splice(cache.begin(), cache, found->second);
        return found->second->second;
    }

    void keep(const std::string& key, const ImagePtr& image) {
        std::size_t bytes = image->pixels().size();
        // A picture larger than the whole limit would push out everything else and still not fit.
        if (bytes > limits.cacheBytes || cached.count(key))
            return;
        cache.emplace_front(key, image);
        cached[key] = cache.begin();
        cachedBytes += bytes;
        // Drops the least recently used: with a limit of 100 and 90 held, adding 30 makes 120, and
        // entries go until at most 100 remain. The new one stays, since it fits by itself.
        while (cachedBytes > limits.cacheBytes) {
            cachedBytes -= cache.back().second->pixels().size();
            cached.erase(cache.back().first);
            cache.pop_back();
        }
    }

    void complete(const std::string& key, const ImagePtr& image) {
        // Taken out before any completion runs, so one that loads the same address again cannot
        // change the list being walked.
        auto node = inFlight.extract(key);
        if (image)
            keep(key, image);
        if (!node.empty())
            for (const auto& waiter : node.mapped())
                finish(waiter, image);
    }
};

HttpImageLoader::HttpImageLoader() : HttpImageLoader(Limits{}) {}
HttpImageLoader::HttpImageLoader(Limits limits) : state_(std::make_shared<State>(limits)) {}
HttpImageLoader::~HttpImageLoader() = default;

void HttpImageLoader::load(const std::shared_ptr<ImageView>& view, const std::optional<Url>& url,
                           Completion completion) {
    auto state = state_;
    // Ordering by owner still holds for expired pointers, so dead views can be swept from the map
    // here.
    std::erase_if(state->serials, [](const auto& entry) { return entry.first.expired(); });
    State::Waiter waiter{view, ++state->next, std::move(completion)};
    if (view) {
        // Registered before the address is checked, so a load without a usable address also
        // supersedes the view's earlier one. The old picture is cleared at once.
        state->serials[view] = waiter.serial;
        view->setImage(nullptr);
    }
    auto loop = RunLoop::main();
    if (!url || !url->isWebAddress()) {
        loop->post([state, waiter] { state->finish(waiter, nullptr); });
        return;
    }
    std::string key = url->absoluteString();
    if (auto image = state->lookUp(key)) {
        loop->post([state, waiter, image] { state->finish(waiter, image); });
        return;
    }
    // Only the call that creates the entry sends a request; later ones just join its waiters.
    auto [flight, first] = state->inFlight.try_emplace(key);
    flight->second.push_back(std::move(waiter));
    if (!first)
        return;

    HttpRequest request;
    request.url = key;
    request.maxBodyBytes = state->limits.maxBodyBytes;
    HttpLoader::shared()->send(std::move(request), [state, key, loop](HttpReply reply) {
        bool ok = reply.status && *reply.status >= 200 && *reply.status < 300 && reply.body;
        if (!ok) {
            state->complete(key, nullptr);
            return;
        }
        std::size_t maxPixels = state->limits.maxPixels;
        state->decoderFor(loop).async(
            [state, key, loop, maxPixels, body = std::move(*reply.body)]() mutable {
                ImagePtr image;
                // A failed decode leaves the image null and is still posted, so the waiters are
                // answered and the address can be requested again.
                if (auto decoded = decodeImage(body.data(), body.size(), maxPixels))
                    image = Image::withPixels({double(decoded->width), double(decoded->height)}, 1,
                                              std::move(decoded->rgba));
                loop->post([state, key, image] { state->complete(key, image); });
            });
    });
}

} // namespace zel::platform::ui
