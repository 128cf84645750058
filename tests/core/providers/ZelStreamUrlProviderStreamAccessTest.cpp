/*
 * Runs the stream-access URL provider on a simulated platform, from the input dictionary to the
 * final URL. A stream-access URL leads to a POST whose reply names the stream itself or a token
 * endpoint; the endpoint is then fetched with a GET, and its XML supplies the URL and token. Tests
 * set up replies first, subscribe through call, and then move the simulated clock, since HTTP
 * answers arrive only then. The provider also keeps its latest results in relays that outlast a
 * single call, so several tests check that old and new calls don't mix. The last test runs a whole
 * player to see where the authorization text could appear.
 */
#include "zel/providers/streamaccess/ZelStreamUrlProviderStreamAccess.hpp"
#include "zel/ZelError.hpp"
#include "zel/layers/ZelDefaultErrorLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace zel;
using platform::Url;
namespace rx = platform::rx;

namespace {

constexpr const char* accessUrl = "https://api.example/streamaccess/7";
constexpr const char* akamaiTokenUrl = "https://token.example/t/7";
constexpr const char* okToken =
    R"(<data><token status="0" auth="tok" url="https://cdn.example/m.m3u8"/></data>)";
// The last test searches for a fragment of this text. Change both together, or its searches will
// pass without checking anything.
constexpr const char* secret = "Bearer s3cr3t-viewer";

// Collects what one subscription receives. events counts values and errors together, so a count of
// 1 means exactly one answer of either sort.
struct CallOutcome {
    std::optional<Url> url;
    std::exception_ptr error;
    int events = 0;
    rx::DisposablePtr subscription;

    std::optional<ZelError> zelError() const { return asZelError(error); }
};

class StreamAccessTest : public ::testing::Test {
protected:
    std::shared_ptr<CallOutcome> call(const JsonObject& data) {
        // Created before subscribing and shared with the callbacks, because invalid input calls
        // the error callback while subscribe is still running, before subscription has been
        // assigned.
        auto outcome = std::make_shared<CallOutcome>();
        outcome->subscription = provider->streamUrl(data).subscribe(
            [outcome](const Url& url) {
                outcome->url = url;
                ++outcome->events;
            },
            [outcome](std::exception_ptr e) {
                outcome->error = std::move(e);
                ++outcome->events;
            });
        return outcome;
    }

    std::size_t requestCount() { return sim.http().requests().size(); }

    // Declared before the provider, so the simulated platform exists when the provider is built
    // and is destroyed after the fixture lets go of it.
    test::SimPlatform sim;
    std::shared_ptr<ZelStreamUrlProviderStreamAccess> provider =
        std::make_shared<ZelStreamUrlProviderStreamAccess>();
};

} // namespace

TEST(ZelStreamUrlProviderFactoryTest, StreamAccessIsBuiltIn) {
    ZelStreamUrlProviderFactory factory;
    auto provider = factory.createStreamUrlProvider("StreamAccess");
    ASSERT_NE(provider, nullptr);
    const auto& made = *provider;
    EXPECT_EQ(typeid(made), typeid(ZelStreamUrlProviderStreamAccess));
    // A new factory must hold exactly two built-in entries, so adding another built-in provider
    // means raising this number.
    EXPECT_EQ(factory.map.size(), 2u);
}

TEST_F(StreamAccessTest, InvalidInputFailsAtOnceWithoutARequest) {
    // The key's spelling is the one the provider reads, so it must stay the same here and in the
    // inputs. The text names this key even when the other one has the wrong type.
    const std::string missing =
        " does not include expected Type for key akmaiStreamAccessUrl: String";
    struct Case {
        const char* name;
        JsonObject data;
        std::int64_t code;
        std::string technical;
    };
    const std::vector<Case> cases = {
        {"neither key",
         {{"authorization", secret}},
         1100,
         R"(StreamAccess Input Data:["authorization": "<redacted>"])" + missing},
        {"stream-access URL a number, token URL fine",
         {{"streamAccessUrl", 5}, {"akmaiStreamAccessUrl", akamaiTokenUrl}},
         1100,
         R"(StreamAccess Input Data:["akmaiStreamAccessUrl": "https://token.example/t/7", )"
         R"("streamAccessUrl": 5])" +
             missing},
        {"token URL null",
         {{"akmaiStreamAccessUrl", nullptr}},
         1100,
         R"(StreamAccess Input Data:["akmaiStreamAccessUrl": null])" + missing},
        {"empty stream-access URL",
         {{"streamAccessUrl", ""}},
         1101,
         "StreamAccessUrl cannot be created from given Input: "},
        {"stream-access URL with a space",
         {{"streamAccessUrl", "https://a.example/a b"}},
         1101,
         "StreamAccessUrl cannot be created from given Input: https://a.example/a b"},
        {"stream-access URL of another scheme",
         {{"streamAccessUrl", "file:///etc/passwd"}},
         1101,
         "StreamAccessUrl cannot be created from given Input: file:///etc/passwd"},
        {"token URL that is no URL",
         {{"akmaiStreamAccessUrl", "nope"}},
         1101,
         "StreamAccessUrl cannot be created from given Input: nope"},
        // The examined key is valid; the token URL that wins is not.
        {"valid stream-access URL, bad token URL",
         {{"streamAccessUrl", accessUrl}, {"akmaiStreamAccessUrl", "gopher://x"}},
         1101,
         "StreamAccessUrl cannot be created from given Input: gopher://x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = call(c.data);
        ASSERT_EQ(outcome->events, 1); // during the subscription
        auto error = outcome->zelError();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.code);
        EXPECT_EQ(error->internalCode(), c.code);
        EXPECT_EQ(error->technicalDescription(), c.technical);
        EXPECT_EQ(error->localizedDescription(),
                  zel::error(*zelErrorTypeFromRawValue(c.code)).localizedDescription());
        // Lets time pass to show that no second event follows the immediate error.
        sim.advance(1.0);
        EXPECT_EQ(outcome->events, 1);
    }
    // Checked once after the loop because the request list grows across cases, so a request from
    // any row would show here.
    EXPECT_EQ(requestCount(), 0u);
}

TEST_F(StreamAccessTest, PostCarriesOnlyATextAuthorization) {
    sim.http().reply("POST", accessUrl, 200, R"({"data":{"stream":"https://cdn.example/a.m3u8"}})");
    struct Case {
        const char* name;
        JsonValue authorization;
        std::optional<std::string> header;
    };
    // A number or null is left out rather than turned into text, and the request is still sent and
    // answered.
    for (const auto& c : std::vector<Case>{{"text", secret, secret},
                                           {"number", 42, std::nullopt},
                                           {"null", nullptr, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        auto outcome = call({{"streamAccessUrl", accessUrl}, {"authorization", c.authorization}});
        sim.runUntilIdle();
        ASSERT_TRUE(outcome->url);
        EXPECT_EQ(outcome->url->absoluteString(), "https://cdn.example/a.m3u8");
        const auto& sent = sim.http().requests().back();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.url, accessUrl);
        EXPECT_FALSE(sent.body);
        // The reply type is borrowed only for its header lookup by name, as the recorded request
        // is read here through its plain headers field.
        platform::HttpReply headers;
        headers.headers = sent.headers;
        EXPECT_EQ(headers.header("authorization"), c.header);
        EXPECT_EQ(headers.header("Content-Type"), "application/json,text/html");
        // The exact count catches extra headers: two with an authorization text, otherwise just
        // Content-Type.
        EXPECT_EQ(sent.headers.size(), c.header ? 2u : 1u);
    }
}

TEST_F(StreamAccessTest, NamedTokenUrlSkipsTheStreamAccessService) {
    sim.http().reply("GET", akamaiTokenUrl, 200, okToken);
    // The second input names both URLs and must behave like the first, going straight to the token
    // endpoint.
    for (const auto& data :
         {JsonObject{{"akmaiStreamAccessUrl", akamaiTokenUrl}},
          JsonObject{{"streamAccessUrl", accessUrl}, {"akmaiStreamAccessUrl", akamaiTokenUrl}}}) {
        auto outcome = call(data);
        sim.runUntilIdle();
        ASSERT_TRUE(outcome->url);
        EXPECT_EQ(outcome->url->absoluteString(), "https://cdn.example/m.m3u8?hdnea=tok");
    }
    EXPECT_TRUE(sim.http().requestsTo("POST", "").empty());
    // Two calls must make two requests: a token URL fetched earlier is not reused for a later
    // call.
    ASSERT_EQ(sim.http().requestsTo("GET", akamaiTokenUrl).size(), 2u);
    platform::HttpReply sent;
    sent.headers = sim.http().requestsTo("GET", akamaiTokenUrl)[0].headers;
    EXPECT_EQ(sent.header("Content-Type"), "application/xml,text/html");
    EXPECT_FALSE(sent.header("authorization"));
}

TEST_F(StreamAccessTest, ARefreshAfterAFailureCanSucceed) {
    // The body's code decides the error, so 208 is expected and not the HTTP status 503.
    sim.http().reply("POST", accessUrl, 503, R"({"code":208})");
    auto first = call({{"streamAccessUrl", accessUrl}});
    sim.runUntilIdle();
    ASSERT_TRUE(first->zelError());
    EXPECT_EQ(first->zelError()->code(), 208);

    // Takes the place of the failing reply for the same method and URL.
    sim.http().reply("POST", accessUrl, 200, R"({"data":{"stream":"https://cdn.example/b.m3u8"}})");
    auto second = call({{"streamAccessUrl", accessUrl}});
    EXPECT_EQ(second->events, 0); // the earlier error does not answer the new call
    sim.runUntilIdle();
    ASSERT_TRUE(second->url);
    EXPECT_EQ(second->url->absoluteString(), "https://cdn.example/b.m3u8");
    // The provider's error relay outlives the call, so a success has to clear it.
    EXPECT_FALSE(provider->errorItem().value());
}

TEST_F(StreamAccessTest, AReplyToASupersededCallNeverAnswersTheNewOne) {
    // The first POST fails, and its reply comes before that of the second, which succeeds.
    auto sent = std::make_shared<int>(0);
    // The reply is worked out per request, with the counter shared between the handler's copies.
    // The status line increments it and the body line reads the new value, so these two must stay
    // in this order: request 1 gives 500 with code 206, request 2 gives 200 with a stream.
    sim.http().route("POST", accessUrl, [sent](const platform::HttpRequest&) {
        platform::HttpReply reply;
        reply.status = ++*sent == 1 ? 500 : 200;
        reply.body = platform::toBytes(
            *sent == 1 ? R"({"code":206})" : R"({"data":{"stream":"https://cdn.example/c"}})");
        return reply;
    });
    auto first = call({{"streamAccessUrl", accessUrl}});
    first->subscription->dispose(); // as the URL asset does when it refreshes again
    auto second = call({{"streamAccessUrl", accessUrl}});
    sim.runUntilIdle();
    EXPECT_EQ(first->events, 0);
    // Exactly one event: the failure of the first POST must neither reach this subscriber nor use
    // up its answer.
    ASSERT_EQ(second->events, 1);
    ASSERT_TRUE(second->url);
    // The outdated failure must not remain in the relay either.
    EXPECT_FALSE(provider->errorItem().value());
}

// Disposing a subscription stops delivery to that subscriber but not the work: the POST reply is
// still handled and still starts the GET.
TEST_F(StreamAccessTest, AReplyAfterCancellationStillMovesTheRelays) {
    // Each reply takes one simulated second, so the first advance completes only the POST and the
    // second completes the GET. The endpoint here has no scheme, and the relay must show it with
    // https: added.
    sim.http().reply("POST", accessUrl, 200,
                     R"({"data":{"stream-access":["//token.example/t/7"]}})", {}, 1.0);
    sim.http().reply("GET", akamaiTokenUrl, 200, okToken, {}, 1.0);
    auto outcome = call({{"streamAccessUrl", accessUrl}});
    outcome->subscription->dispose();
    sim.advance(1.0);
    EXPECT_EQ(provider->akamaiStreamAccessUrlString().value(), akamaiTokenUrl);
    sim.advance(1.0);
    ASSERT_TRUE(provider->finalUrl().value());
    EXPECT_EQ(provider->finalUrl().value()->absoluteString(),
              "https://cdn.example/m.m3u8?hdnea=tok");
    EXPECT_EQ(outcome->events, 0);
}

TEST_F(StreamAccessTest, AReplyAfterTheProviderWentReachesNobody) {
    sim.http().reply("POST", accessUrl, 200, R"({"data":{"stream":"https://cdn.example/a"}})", {},
                     1.0);
    auto outcome = call({{"streamAccessUrl", accessUrl}});
    // Only observes the provider. It must expire at once although a request is pending and the
    // subscription is still held, which means that neither may own the provider.
    std::weak_ptr<ZelStreamUrlProviderStreamAccess> weak = provider;
    provider.reset();
    EXPECT_TRUE(weak.expired());
    // Goes past the one-second delay, so the reply arrives after the provider is gone and must be
    // dropped without touching it.
    sim.advance(2.0);
    EXPECT_EQ(outcome->events, 0);
}

TEST_F(StreamAccessTest, ASubscriberThatAsksAgainFromItsCallbackGetsItsOwnAnswer) {
    sim.http().reply("POST", accessUrl, 200, R"({"data":{"stream":"https://cdn.example/a"}})");
    auto again = std::make_shared<CallOutcome>();
    auto first = std::make_shared<CallOutcome>();
    // The second call starts while the provider is still delivering the first answer. A count of 2
    // on either side would mean that one call's answer also reached the other's subscriber.
    first->subscription =
        provider->streamUrl({{"streamAccessUrl", accessUrl}}).subscribe([&](const Url&) {
            ++first->events;
            again->subscription = provider->streamUrl({{"streamAccessUrl", accessUrl}})
                                      .subscribe([again](const Url&) { ++again->events; });
        });
    sim.runUntilIdle();
    EXPECT_EQ(first->events, 1);
    EXPECT_EQ(again->events, 1);
}

class StreamAccessPlayerTest : public test::PlayerTest {};

// The viewer's authorization must not surface anywhere a failure is reported.
TEST_F(StreamAccessPlayerTest, AuthorizationNeverShowsOnTheUnexpectedInputRoad) {
    auto config = vodConfig();
    // The number 5 forces the wrong-type error, whose technical text lists the whole input,
    // authorization included.
    config->setStreamUrlProviderInput(ZelStreamUrlProviderInput{
        "StreamAccess", JsonObject{{"authorization", secret}, {"streamAccessUrl", 5}}});
    auto player = inlinePlayer(config);
    std::optional<ZelError> failure;
    struct FailureObserver : ZelPlayerObserver {
        // Points at a local of the test, which must exist for as long as the player can report a
        // failure.
        std::optional<ZelError>* failure;
        void zelPlayerDidFailWith(ZelPlayer&, const ZelError& e) override { *failure = e; }
    };
    auto failures = std::make_shared<FailureObserver>();
    failures->failure = &failure;
    player->add(failures);
    player->start();
    sim.advance(1.0);

    ASSERT_TRUE(failure);
    // Called directly, the provider gives 1100 for both codes. The player reports 1101 as the code
    // and keeps 1100 as the internal one.
    EXPECT_EQ(failure->code(), 1101);
    EXPECT_EQ(failure->internalCode(), 1100);
    ASSERT_TRUE(failure->technicalDescription());
    // Shows that the authorization entry did reach this text, so the search below is not passing
    // merely because the input was left out.
    EXPECT_NE(failure->technicalDescription()->find(R"("authorization": "<redacted>")"),
              std::string::npos);
    EXPECT_EQ(failure->technicalDescription()->find("s3cr3t"), std::string::npos);

    auto layers = ZelPlayerTestPeer::layerManager(*player)->layers(ZelLayerType::error);
    ASSERT_TRUE(layers && !layers->empty());
    std::vector<std::string> texts;
    // A std::function because the lambda calls itself, which it does through the captured
    // reference. It visits a view and then its children, and gathers the text of labels that have
    // one.
    std::function<void(const platform::ui::View&)> collect = [&](const platform::ui::View& view) {
        if (auto* label = dynamic_cast<const platform::ui::Label*>(&view); label && label->text())
            texts.push_back(*label->text());
        for (const auto& child : view.subviews())
            collect(*child);
    };
    collect(*layers->front());
    // Without any text the loop below would pass having checked nothing.
    EXPECT_FALSE(texts.empty());
    for (const auto& text : texts)
        EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    // The log is searched as well, since a failure could be written there with its full input.
    for (const auto& entry : sim.log().entries())
        EXPECT_EQ(entry.message.find("s3cr3t"), std::string::npos) << entry.message;
    releaseAndSettle(player);
}
