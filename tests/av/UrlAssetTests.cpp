/*
 * Checks how a URL asset loads its values and how its resource loader hands key requests to a
 * delegate, both on the simulated loop. Loading is asynchronous: a test starts it, steps or drains
 * the loop, then reads each key's status. Resource requests pass from issueRequest over the
 * delegate's serial queue to the delegate, which either takes responsibility for an answer or
 * declines. A request ends once, with or without an error.
 */
#include "zel/testing/SimMediaFixture.hpp"

#include "zel/platform/SerialQueue.hpp"
#include "zel/platform/av/AssetResourceLoader.hpp"

namespace zel::test {
namespace {

using namespace platform::av;

using UrlAssetTest = SimMediaTest;

TEST_F(UrlAssetTest, keysLoadAsynchronouslyOnTheMainLoop) {
    SimMediaScript script;
    script.assetLoadDelay = 1;
    backend->script("https://a/ok.m3u8", script);
    auto asset = backend->makeUrlAsset("https://a/ok.m3u8");
    int completions = 0;
    // Two keys are asked for in one call, and one completion stands for both, which is why the
    // counter ends at 1 and not 2.
    asset->loadValuesAsynchronously({UrlAsset::kPlayableKey, UrlAsset::kDurationKey},
                                    [&] { ++completions; });
    std::optional<MediaError> error;
    EXPECT_EQ(asset->statusOfValue(UrlAsset::kPlayableKey, error), AssetKeyStatus::loading);
    sim.advance(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(asset->statusOfValue(UrlAsset::kPlayableKey, error), AssetKeyStatus::loaded);
    EXPECT_EQ(asset->statusOfValue(UrlAsset::kDurationKey, error), AssetKeyStatus::loaded);
    EXPECT_FALSE(error.has_value());
    EXPECT_TRUE(asset->isPlayable());
    EXPECT_EQ(asset->duration(), 20.0);
    // A key that was not asked for stays unknown, even after the others have loaded.
    EXPECT_EQ(asset->statusOfValue("tracks", error), AssetKeyStatus::unknown);

    // The value is already there, yet the completion is still put off to the loop. Callers can
    // therefore rely on the same order whether or not a load is needed.
    asset->loadValuesAsynchronously({UrlAsset::kDurationKey}, [&] { ++completions; });
    EXPECT_EQ(completions, 1) << "completion never runs inside the call";
    sim.runUntilIdle();
    EXPECT_EQ(completions, 2);
}

TEST_F(UrlAssetTest, failedLoadReportsTheErrorThroughOneSharedVariable) {
    SimMediaScript script;
    script.assetLoadError = MediaError{MediaErrorCode::contentIsNotAuthorized, "Forbidden"};
    backend->script("https://a/bad.m3u8", script);
    auto asset = backend->makeUrlAsset("https://a/bad.m3u8");
    bool done = false;
    // The completion reports that loading is over, not that it worked; success or failure has to
    // be read per key through statusOfValue.
    asset->loadValuesAsynchronously({UrlAsset::kPlayableKey, UrlAsset::kDurationKey},
                                    [&] { done = true; });
    sim.runUntilIdle();
    ASSERT_TRUE(done);
    std::optional<MediaError> error;
    // The error comes back through the reference argument. The same variable serves for the second
    // key, so a status query must cope with one that already holds an error.
    EXPECT_EQ(asset->statusOfValue(UrlAsset::kPlayableKey, error), AssetKeyStatus::failed);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, MediaErrorCode::contentIsNotAuthorized);
    EXPECT_EQ(asset->statusOfValue(UrlAsset::kDurationKey, error), AssetKeyStatus::failed);
    EXPECT_FALSE(asset->isPlayable());
}

TEST_F(UrlAssetTest, cancelledLoadNeverCompletes) {
    SimMediaScript script;
    script.assetLoadDelay = 1;
    backend->script("https://a/slow.m3u8", script);
    auto asset = backend->makeUrlAsset("https://a/slow.m3u8");
    bool done = false;
    asset->loadValuesAsynchronously({UrlAsset::kPlayableKey}, [&] { done = true; });
    asset->cancelLoading();
    // Two seconds go well past the scripted delay of one, so a completion that was merely late
    // would show up here.
    sim.advance(2);
    EXPECT_FALSE(done);
}

// Notes the URL of each request and returns a preset answer. True means the delegate will finish
// the request later; false declines it, and the loader then fails it.
class RecordingKeyDelegate : public AssetResourceLoaderDelegate {
public:
    bool answer = true;
    std::vector<std::string> urls;
    std::shared_ptr<AssetResourceLoadingRequest> last;
    bool shouldWaitForLoadingOfRequestedResource(
        AssetResourceLoader&, const std::shared_ptr<AssetResourceLoadingRequest>& r) override {
        urls.push_back(r->url());
        last = r;
        return answer;
    }
};

TEST_F(UrlAssetTest, resourceRequestsReachTheDelegateOnItsQueue) {
    auto asset = backend->makeUrlAsset("https://a/drm.m3u8");
    auto delegate = std::make_shared<RecordingKeyDelegate>();
    auto queue = sim.loop().makeSerialQueue("zelPlayer.assetResourceLoading.drm");
    asset->resourceLoader()->setDelegate(delegate, queue);
    EXPECT_EQ(asset->resourceLoader()->delegateQueue(), queue);

    std::optional<std::string> finishedWith;
    auto request = AssetResourceLoadingRequest::create(
        "skd://key-1",
        [](const auto& certificate, const auto& contentId) {
            auto spc = certificate;
            spc.insert(spc.end(), contentId.begin(), contentId.end());
            return spc;
        },
        [&](const AssetResourceLoadingRequest& r) { finishedWith = r.error() ? "error" : "ok"; });
    asset->resourceLoader()->issueRequest(request);
    EXPECT_TRUE(delegate->urls.empty()) << "the delegate runs on its queue, not inside the call";
    sim.runUntilIdle();
    ASSERT_EQ(delegate->urls, std::vector<std::string>{"skd://key-1"});

    EXPECT_EQ(request->streamingContentKeyRequestData({1, 2}, {3}),
              (std::vector<std::uint8_t>{1, 2, 3}));
    request->setContentType(AssetResourceLoadingRequest::kStreamingContentKeyType);
    request->respondWithData({9, 9});
    // Response data accumulates across calls, {9, 9} followed by {8} giving {9, 9, 8}.
    request->respondWithData({8});
    request->finishLoading();
    // The first finish decides the outcome. This later error must neither run the callback again
    // nor be stored on the request.
    request->finishLoadingWithError({MediaErrorCode::unknown, "late"});
    EXPECT_EQ(finishedWith, "ok");
    EXPECT_EQ(request->respondedData(), (std::vector<std::uint8_t>{9, 9, 8}));
    EXPECT_FALSE(request->error().has_value());
}

// A request that nobody takes on must end with an error instead of staying open. That holds both
// when no delegate is set and when the delegate answers false.
TEST_F(UrlAssetTest, unansweredResourceRequestsFail) {
    struct Case {
        const char* name;
        bool withDelegate;
        bool answer;
    };
    for (auto c : {Case{"no delegate", false, false}, Case{"declined", true, false}}) {
        auto asset = backend->makeUrlAsset("https://a/drm.m3u8");
        auto delegate = std::make_shared<RecordingKeyDelegate>();
        delegate->answer = c.answer;
        if (c.withDelegate)
            asset->resourceLoader()->setDelegate(delegate, sim.loop().makeSerialQueue("q"));
        // The empty second argument leaves the request without a function to build key request
        // data, and asking for that data below throws.
        auto request = AssetResourceLoadingRequest::create("skd://k", {});
        asset->resourceLoader()->issueRequest(request);
        sim.runUntilIdle();
        EXPECT_TRUE(request->isFinished()) << c.name;
        EXPECT_TRUE(request->error().has_value()) << c.name;
        EXPECT_THROW(request->streamingContentKeyRequestData({1}, {2}), MediaException) << c.name;
    }
}

} // namespace
} // namespace zel::test
