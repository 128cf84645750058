/*
 * Drives the content key delegate through the platform's AssetResourceLoader on a simulated loop,
 * with a scripted provider in place of the key service. A request goes from the loader to the
 * delegate, which asks the provider for the certificate, has the request build its key request
 * data from that and the content id, sends the data to the provider, and answers the request with
 * the response. The tests read the outcome from the request and the steps taken from the
 * provider's records. GoogleTest builds the fixture anew for each test, so script and records do
 * not carry over.
 */
#include "zel/providers/drm/ZelAVAssetResourceLoaderDelegate.hpp"

#include "zel/platform/SerialQueue.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using platform::av::AssetResourceLoader;
using platform::av::AssetResourceLoadingRequest;
using Bytes = ZelDRMProvider::Bytes;
namespace rx = platform::rx;

namespace {

Bytes bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

/// Answers from the test's script and records what it was asked, on which thread.
class ScriptedDRMProvider : public ZelDRMProvider {
public:
    using Single = rx::Single<Bytes>;
    static Single ok(Bytes value) { return Single::just(std::move(value)); }
    static Single failure() {
        return Single::error(std::make_exception_ptr(std::runtime_error("key server down")));
    }

    Single certificateReply = ok(bytes("CERT"));
    // Echoes the key request behind a prefix, so the final response shows what went into it:
    // certificate CERT and content id content-7 give the request data CERT|content-7 and the
    // response CKC:CERT|content-7.
    std::function<rx::Single<Bytes>(const Bytes&)> keyReply = [](const Bytes& spc) {
        auto response = bytes("CKC:");
        response.insert(response.end(), spc.begin(), spc.end());
        return rx::Single<Bytes>::just(response);
    };
    int certificateCalls = 0;
    std::vector<Bytes> keyRequests;

    rx::Single<Bytes> certificate() override {
        ++certificateCalls;
        return certificateReply;
    }
    rx::Single<Bytes> contentKeyContext(const Bytes& spc) override {
        keyRequests.push_back(spc);
        return keyReply(spc);
    }
};

class ContentKeyDelegateTest : public ::testing::Test {
protected:
    // Issues one request and runs the loop until idle. The request comes back finished unless the
    // provider is holding back an answer, so callers that script such a pause get it in
    // mid-exchange.
    std::shared_ptr<AssetResourceLoadingRequest> ask(const std::string& url, bool renewal = false,
                                                     bool keyRequestFails = false) {
        auto request = AssetResourceLoadingRequest::create(
            url, [keyRequestFails](const Bytes& certificate, const Bytes& contentId) {
                // Stands for a platform that cannot build a key request: the failure arrives as an
                // exception, not as an error from the provider.
                if (keyRequestFails)
                    throw platform::av::MediaException({-1, "no key request from this"});
                auto data = certificate;
                data.push_back('|');
                data.insert(data.end(), contentId.begin(), contentId.end());
                return data;
            });
        loader->issueRequest(request, renewal);
        sim.runUntilIdle();
        return request;
    }

    static std::string text(const Bytes& data) { return std::string(data.begin(), data.end()); }

    // The order of these members matters, since they are initialised from top to bottom: the
    // delegate needs the provider, and the loader needs both the delegate and the simulated loop.
    test::SimPlatform sim;
    std::shared_ptr<ScriptedDRMProvider> provider = std::make_shared<ScriptedDRMProvider>();
    std::shared_ptr<ZelAVAssetResourceLoaderDelegate> delegate =
        ZelAVAssetResourceLoaderDelegate::create(provider);
    std::shared_ptr<AssetResourceLoader> loader = [this] {
        auto made = AssetResourceLoader::create();
        // The queue belongs to the simulated loop, so runUntilIdle also runs the work that the
        // loader hands to the delegate.
        made->setDelegate(delegate,
                          sim.loop().makeSerialQueue("zelPlayer.assetResourceLoading.drm"));
        return made;
    }();
};

} // namespace

TEST_F(ContentKeyDelegateTest, KeyRequestsRunTheWholeExchangeEachTime) {
    auto first = ask("skd://content-7/path?q=1");
    auto renewal = ask("skd://content-8", true);
    for (const auto& [request, id] :
         {std::pair{first, "content-7"}, std::pair{renewal, "content-8"}}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(request->isFinished());
        EXPECT_FALSE(request->error());
        // The content id is the host alone; the response is handed on as it came.
        EXPECT_EQ(text(request->respondedData()), std::string("CKC:CERT|") + id);
        EXPECT_EQ(request->contentType(), AssetResourceLoadingRequest::kStreamingContentKeyType);
    }
    // Two requests, two certificate fetches: the certificate of the first exchange is not reused
    // for the renewal.
    EXPECT_EQ(provider->certificateCalls, 2);
    EXPECT_EQ(provider->keyRequests.size(), 2u);
    EXPECT_EQ(delegate->resourceLoadingRequestQueue()->label(), "zelPlayer.resourcerequests");
}

TEST_F(ContentKeyDelegateTest, OtherSchemesAreDeclinedWithoutAsking) {
    // The near misses fix how the scheme is compared: upper case does not match, a longer scheme
    // that begins with skd does not match, and neither does a bare id without a scheme.
    for (const char* url :
         {"https://keys.example/k", "SKD://content-7", "skdx://content-7", "content-7"}) {
        SCOPED_TRACE(url);
        auto request = ask(url);
        ASSERT_TRUE(request->isFinished());
        // Declined: the loader finishes it with its own error, not the DRM one.
        ASSERT_TRUE(request->error());
        EXPECT_NE(request->error()->code, ZelAVAssetResourceLoaderDelegate::drmLoadingErrorCode);
    }
    EXPECT_EQ(provider->certificateCalls, 0);
}

TEST_F(ContentKeyDelegateTest, EveryFailureFinishesWithTheDrmLoadingError) {
    // The two expected counts tell how far the exchange got before it failed, which the shared
    // error code alone would not show.
    struct Case {
        const char* name;
        std::string url;
        std::function<void(ScriptedDRMProvider&)> arrange;
        bool keyRequestFails;
        int certificateCalls;
        std::size_t keyRequests;
    };
    // Ordered by the step that fails. Without a host there is no content id, so not even the
    // certificate is fetched (0, 0); a failed certificate or failed request data stops before the
    // key service (1, 0); only the last case reaches it (1, 1).
    const std::vector<Case> cases = {
        {"no host", "skd://", [](auto&) {}, false, 0, 0},
        {"certificate fails", "skd://c", [](auto& p) { p.certificateReply = p.failure(); }, false,
         1, 0},
        {"key request data cannot be made", "skd://c", [](auto&) {}, true, 1, 0},
        {"key response fails", "skd://c",
         [](auto& p) { p.keyReply = [](const Bytes&) { return ScriptedDRMProvider::failure(); }; },
         false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        provider->certificateCalls = 0;
        provider->keyRequests.clear();
        provider->certificateReply = ScriptedDRMProvider::ok(bytes("CERT"));
        // Only the key reply needs saving, as the certificate reply is set afresh at the top of
        // each round. It can be put back right after ask(), which has already run the exchange to
        // its end.
        auto keep = provider->keyReply;
        c.arrange(*provider);
        auto request = ask(c.url, false, c.keyRequestFails);
        provider->keyReply = keep;
        ASSERT_TRUE(request->isFinished());
        ASSERT_TRUE(request->error());
        EXPECT_EQ(request->error()->code, ZelAVAssetResourceLoaderDelegate::drmLoadingErrorCode);
        EXPECT_EQ(request->error()->description, "corvana.avPlayer.drmLoadingError");
        // A failed exchange must not leave partial data on the request.
        EXPECT_TRUE(request->respondedData().empty());
        EXPECT_EQ(provider->certificateCalls, c.certificateCalls);
        EXPECT_EQ(provider->keyRequests.size(), c.keyRequests);
    }
}

TEST_F(ContentKeyDelegateTest, AnExchangeUnderWayOutlivesItsDelegate) {
    rx::SingleObserver<Bytes>* pending = nullptr;
    // Keeps a copy of the observer after the subscription callback has returned, so the test can
    // answer later. The pointer into it stays null until the exchange has reached the key request,
    // which the assertion below relies on.
    std::optional<rx::SingleObserver<Bytes>> held;
    provider->keyReply = [&](const Bytes&) {
        return rx::Single<Bytes>::create([&](rx::SingleObserver<Bytes> observer) {
            held = observer;
            pending = &*held;
            return rx::emptyDisposable();
        });
    };
    auto request = ask("skd://c");
    ASSERT_TRUE(pending);
    EXPECT_FALSE(request->isFinished());
    // The channel lets go of the delegate, as when a new asset is loaded.
    loader->setDelegate({}, nullptr);
    delegate.reset();
    // With the loader's link and the fixture's reference gone, the exchange itself has to hold
    // whatever it needs to deliver this answer.
    pending->success(bytes("late key"));
    sim.runUntilIdle();
    ASSERT_TRUE(request->isFinished());
    EXPECT_EQ(text(request->respondedData()), "late key");
}

// The platform gives up on a key request its player no longer needs by finishing it: the
// exchange asks the key service for nothing more, and leaves the request as it was finished.
TEST_F(ContentKeyDelegateTest, ARequestGivenUpOnTakesNoFurtherStep) {
    std::optional<rx::SingleObserver<Bytes>> certificate;
    provider->certificateReply = rx::Single<Bytes>::create([&](rx::SingleObserver<Bytes> observer) {
        certificate = observer;
        return rx::emptyDisposable();
    });
    const platform::av::MediaError givenUp{-1, "given up"};
    // The request is given up at two points: before it is issued, where not even the certificate
    // may be fetched, and while the certificate is outstanding, where one fetch has already
    // happened.
    for (const bool beforeTheDelegate : {true, false}) {
        SCOPED_TRACE(beforeTheDelegate ? "before the delegate saw it" : "with its certificate due");
        provider->certificateCalls = 0;
        certificate.reset();
        // Built by hand because ask() issues the request at once, leaving no chance to finish it
        // beforehand.
        auto request = AssetResourceLoadingRequest::create(
            "skd://content-7", [](const Bytes& certificate, const Bytes&) { return certificate; });
        if (beforeTheDelegate)
            request->finishLoadingWithError(givenUp);
        loader->issueRequest(request);
        sim.runUntilIdle();
        EXPECT_EQ(provider->certificateCalls, beforeTheDelegate ? 0 : 1);
        if (!beforeTheDelegate) {
            ASSERT_TRUE(certificate);
            // The order is the point here: the request is finished first, and the certificate that
            // then arrives must not lead to a key request.
            request->finishLoadingWithError(givenUp);
            certificate->success(bytes("CERT"));
            sim.runUntilIdle();
        }
        // Never cleared between the rounds, so the second check covers both.
        EXPECT_TRUE(provider->keyRequests.empty());
        ASSERT_TRUE(request->error());
        // The error is still the one it was given up with, so the exchange has not replaced it
        // with the DRM loading error.
        EXPECT_EQ(*request->error(), givenUp);
    }
}
