/*
 * Follows timed metadata from the stream to the advertisement configuration. An observer on the
 * player item looks for a JSON value with an "ad_key", appends the escaped key to the trigger path
 * and fetches that URL; the parser turns the reply into ad items, which end up in the
 * configuration's adItems. Some tests drive this whole path through a simulated session, others
 * call the URL builder or the parser alone. The trigger path has to be in the configuration before
 * the session starts, which the fixture's constructor sees to.
 */
#include "zel/session/ZelTimedMetaDataObserver.hpp"
#include "zel/session/ZelTimedMetaDataAdTagParser.hpp"
#include "zel/session/ZelTimedMetaDataObserverDelegate.hpp"
#include "zel/testing/component/RecordingTimedMetaDataDelegate.hpp"
#include "zel/testing/component/SessionTestSupport.hpp"

using namespace zel;
using namespace zel::test;

namespace {

const std::string kTrigger = "https://ads.example/trigger/";
const std::string kSlots =
    R"({"trigger":{"slots":[{"id":"midroll-1","url":"https://ads.example/1","time":120,)"
    R"("loop":true},{"id":"midroll-2"}]},"activeSlots":2})";

MetadataItem adTag(std::optional<std::string> value, double time = 0.0) {
    return MetadataItem{"TXXX:ad", std::move(value), time};
}

// Reports success apart from the items, because a reply with an empty slot list parses well and
// must not look like one that failed.
std::vector<ZelAdvertisementItem> bytesToItems(const std::string& reply, bool& parsed) {
    ZelTimedMetaDataAdTagParser parser;
    auto items = parser.parse(std::vector<std::uint8_t>(reply.begin(), reply.end()));
    parsed = items.has_value();
    return items.value_or(std::vector<ZelAdvertisementItem>{});
}

class TimedMetaDataTest : public SessionTest {
protected:
    TimedMetaDataTest() { config->advertisement()->triggerUrlPath = kTrigger; }
    // Counts requests under the trigger path whatever key follows it, so tests with several keys
    // get one total.
    std::size_t triggerRequests() { return sim.http().requestsTo("*", kTrigger).size(); }
};

} // namespace

TEST_F(TimedMetaDataTest, AnAdKeyInTheStreamJoinsTheVideosAdItemsEveryTimeItComes) {
    // The reply is registered under the escaped key: "break 1" in the metadata is requested as
    // "break%201".
    sim.http().reply("GET", kTrigger + "break%201", 200, kSlots);
    SimMediaScript script;
    script.metadata = {{"TIT2", "Title", 1.0},
                       adTag(R"({"ad_key":"break 1","campaign":7})", 2.0),
                       adTag(R"({"ad_key":"break 1"})", 4.0)};
    start(script);
    playing();
    // At 2.5 s the title at 1.0 and the first ad tag at 2.0 have passed, and only the tag makes a
    // request. The next 2.0 s reach the second tag at 4.0.
    sim.advance(2.5);
    ASSERT_EQ(triggerRequests(), 1u);
    const auto request = sim.http().requests().back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_TRUE(request.headers.empty());
    EXPECT_FALSE(request.body);
    // Only id and url are taken from a slot. The "time" of 120 and "loop" of true in the reply
    // leave 0 and false here, and a slot without a url still becomes an item.
    const std::vector<ZelAdvertisementItem> expected{
        {ZelAdSlotType::inVideo, "midroll-1", 0, false, "https://ads.example/1"},
        {ZelAdSlotType::inVideo, "midroll-2", 0, false, std::nullopt}};
    EXPECT_EQ(config->advertisement()->adItems, expected);

    // The same key again is fetched again and its items are added again.
    sim.advance(2.0);
    EXPECT_EQ(triggerRequests(), 2u);
    EXPECT_EQ(config->advertisement()->adItems.size(), 4u);
}

TEST_F(TimedMetaDataTest, OnlyAJsonObjectWithATextAdKeyMakesARequest) {
    sim.http().reply("GET", kTrigger + "k", 200, kSlots);
    start();
    // The flag says whether the value should lead to a request. Everything but the first entry
    // fails on one point: not JSON, no text value, an array, a missing key, a number as key, or a
    // missing closing brace.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases{
        {R"({"ad_key":"k","other":[1]})", true},
        {"42", false},
        {std::nullopt, false}, // a byte buffer
        {R"(["ad_key","k"])", false},
        {R"({"other":"k"})", false},
        {R"({"ad_key":5})", false},
        {R"({"ad_key":"k")", false},
        {"", false},
    };
    for (const auto& [value, requests] : cases) {
        const auto before = triggerRequests();
        player()->publishMetadata({adTag(value)});
        sim.runUntilIdle();
        EXPECT_EQ(triggerRequests() - before, requests ? 1u : 0u) << value.value_or("<bytes>");
    }
    // Several items of one change each count.
    player()->publishMetadata({adTag(R"({"ad_key":"k"})"), adTag(R"({"ad_key":"k"})")});
    sim.runUntilIdle();
    // One request comes from the table's single accepted value and two from the pair published
    // together.
    EXPECT_EQ(triggerRequests(), 3u);
}

TEST(TimedMetaDataAdTagUrl, EncodesEveryReservedCharacterAndFetchesOnlyHttp) {
    struct Case {
        std::string path;
        std::string key;
        std::optional<std::string> url;
    };
    // The key is escaped byte by byte in UTF-8, so "ü" becomes %C3%BC, while letters, digits and
    // "-_.~" stay. The path is put in front unchanged, which lets the key land in a query as well
    // as in a path. The scheme is judged on the joined text, so a path that is empty or not HTTP
    // yields no URL.
    const std::vector<Case> cases{
        {kTrigger, "break 1", kTrigger + "break%201"},
        {kTrigger, "a&b=c/d?e#f+g", kTrigger + "a%26b%3Dc%2Fd%3Fe%23f%2Bg"},
        {kTrigger, "../../admin", kTrigger + "..%2F..%2Fadmin"},
        {kTrigger, "Zürich-1_a.b~", kTrigger + "Z%C3%BCrich-1_a.b~"},
        {"http://127.0.0.1:8080/t?key=", "k", "http://127.0.0.1:8080/t?key=k"},
        {"", "https://evil.example/x", std::nullopt}, // no trigger path: the key alone
        {"", "k", std::nullopt},
        {"ftp://ads.example/", "k", std::nullopt},
        {"javascript:", "alert(1)", std::nullopt},
    };
    for (const auto& c : cases) {
        // Building the URL needs only the trigger path, so the observer works here without a
        // player item.
        auto observer = ZelTimedMetaDataObserver::create(nullptr, c.path);
        const auto url = observer->adTagUrl(c.key);
        ASSERT_EQ(url.has_value(), c.url.has_value()) << c.path << " + " << c.key;
        if (url) {
            EXPECT_EQ(url->absoluteString(), *c.url);
        }
    }
}

TEST(TimedMetaDataAdTagParser, ReadsTheSlotsOfTheTrigger) {
    struct Case {
        const char* reply;
        std::optional<std::size_t> items;
    };
    // A number means the reply parsed, even with 0 items; nullopt means it was refused. One slot
    // that is not an object refuses the whole list, whereas a slot lacking id or url is accepted.
    const std::vector<Case> cases{
        {R"({"trigger":{"slots":[{"id":"a"},{"url":"u"}]}})", 2},
        {R"({"trigger":{"slots":[]},"activeSlots":0})", 0},
        {R"({"trigger":{"slots":[{"id":"a"},"b"]}})", std::nullopt},
        {R"({"trigger":{"slots":{"id":"a"}}})", std::nullopt},
        {R"({"trigger":{}})", std::nullopt},
        {R"({"slots":[{"id":"a"}]})", std::nullopt},
        {R"([{"trigger":{"slots":[]}}])", std::nullopt},
        {R"("text")", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        bool parsed = false;
        const auto items = bytesToItems(c.reply, parsed);
        ASSERT_EQ(parsed, c.items.has_value()) << c.reply;
        if (parsed) {
            EXPECT_EQ(items.size(), *c.items) << c.reply;
        }
    }
    bool parsed = false;
    const auto items = bytesToItems(
        R"({"trigger":{"slots":[{"id":7,"url":"u","time":120,"loop":true}]}})", parsed);
    ASSERT_EQ(items.size(), 1u);
    // An id of the wrong type does not refuse the slot; the number 7 is read as an empty id.
    EXPECT_EQ(items[0], (ZelAdvertisementItem{ZelAdSlotType::inVideo, "", 0, false, "u"}));
}

TEST_F(TimedMetaDataTest, FailedRepliesAndRepliesAfterCleanupReachNoOne) {
    sim.http().reply("GET", kTrigger + "missing", 404, kSlots);
    sim.http().reply("GET", kTrigger + "late", 200, kSlots, {}, 3.0);
    sim.http().failTransport("GET", kTrigger + "down", "connection refused");
    start();
    // This second observer watches the same item as the session's own, so each key published while
    // both are active is requested twice.
    auto observer = ZelTimedMetaDataObserver::create(player()->currentItem(), kTrigger);
    auto delegate = std::make_shared<RecordingTimedMetaDataDelegate>();
    observer->setDelegate(delegate);
    // Taken after the start, so that entries logged by the session's own setup do not count.
    const auto logged = sim.log().entries().size();
    player()->publishMetadata({adTag(R"({"ad_key":"missing"})"), adTag(R"({"ad_key":"down"})"),
                               adTag(R"({"ad_key":"late"})")});
    sim.runUntilIdle();
    EXPECT_TRUE(delegate->deliveries.empty());
    EXPECT_EQ(sim.log().entries().size(), logged) << "failures are silent";

    // The "late" reply is still on its way, due 3 s after its request. Cleanup lets go of the
    // delegate but keeps the item, and the 4 s that follow carry the clock past the moment the
    // reply would have come.
    observer->cleanup();
    EXPECT_FALSE(observer->isObserving());
    EXPECT_FALSE(observer->delegate());
    EXPECT_EQ(observer->item(), player()->currentItem());
    sim.advance(4.0);
    EXPECT_TRUE(delegate->deliveries.empty());
    // Cleaned up, it ignores new metadata; a second cleanup changes nothing.
    player()->publishMetadata({adTag(R"({"ad_key":"late"})")});
    observer->cleanup();
    sim.advance(4.0);
    // Three from each observer, then one from the channel's alone.
    EXPECT_EQ(triggerRequests(), 7u);
}
