/*
 * Drives a heartbeat against a simulated platform, where HTTP replies are scripted by URL and time
 * moves only when a test advances it, so periods and late replies can be checked to the fraction
 * of a second. One table test checks how a JSON settings block becomes a heartbeat; the fixture
 * tests follow the heartbeat through start, initialisation, periodic validation, stop, resume and
 * reset. A reply has to be scripted before the request that needs it is sent. Outcomes are read
 * from the callback counters, the recorded requests and the heartbeat's own state.
 */
#include "zel/session/heartbeat/ZelHeartbeat.hpp"
#include "zel/core/config/ZelHeartbeatReader.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace zel;
using platform::Url;

namespace {

const std::string initUrl = "https://hb.example/init";
const std::string validateUrl = "https://hb.example/validate";
const std::string heartbeatTokenUrl = "https://hb.example/token";

// Tally of both callbacks, shared by every heartbeat a fixture test starts, so a test with two
// heartbeats has to count across both.
struct Calls {
    int initialized = 0;
    std::vector<ZelError> invalid;
};

class HeartbeatTest : public ::testing::Test {
protected:
    zel::test::SimPlatform sim;
    Calls calls;

    // The defaults give a heartbeat that initialises first and has no ticket. Passing
    // `std::nullopt` for a URL leaves that endpoint unset, which is how the validate-only and
    // resume-without-start cases are built.
    std::shared_ptr<ZelHeartbeat> make(std::optional<std::string> init = initUrl,
                                       std::optional<std::string> validate = validateUrl,
                                       double interval = 60.0,
                                       std::optional<ZelHeartbeatType> type = std::nullopt,
                                       std::optional<std::string> ticket = std::nullopt) {
        auto url = [](const std::optional<std::string>& t) {
            return t ? Url::parse(*t) : std::nullopt;
        };
        return ZelHeartbeat::create(type, url(init), url(validate), true, interval, ticket,
                                    ZelUrlRequestMethod::get);
    }
    // The callbacks capture the fixture, so a heartbeat still running at the end of a test has to
    // be reset before the fixture goes away.
    void start(const std::shared_ptr<ZelHeartbeat>& heartbeat) {
        heartbeat->start([this] { ++calls.initialized; },
                         [this](const ZelError& e) { calls.invalid.push_back(e); });
    }
    // The "*" matches any request method, so a count does not depend on whether the heartbeat
    // chose GET or POST.
    std::size_t sentTo(const std::string& url) { return sim.http().requestsTo("*", url).size(); }
    // Brings a heartbeat to its running state with ticket "T1" and adds one to
    // `calls.initialized`. It scripts an immediate init reply, replacing a slower one a test may
    // have set before. Running until idle delivers that reply but does not reach the first
    // validation, which is still a full interval away.
    std::shared_ptr<ZelHeartbeat> active(double interval = 60.0) {
        sim.http().reply("*", initUrl, 200, R"({"data":"T1","other":3})");
        auto heartbeat = make(initUrl, validateUrl, interval);
        start(heartbeat);
        sim.runUntilIdle();
        EXPECT_EQ(heartbeat->state(), ZelHeartbeatState::active);
        return heartbeat;
    }
    // Being inactive is not enough: a timer left behind would go on validating and keep the object
    // alive.
    void expectDead(const ZelHeartbeat& heartbeat) {
        EXPECT_EQ(heartbeat.state(), ZelHeartbeatState::inactive);
        EXPECT_FALSE(heartbeat.hasValidationTimer());
    }
};

} // namespace

TEST(ZelHeartbeatReader, ReadsTheSettingsBlockWithItsDefaults) {
    struct Case {
        std::string name;
        std::optional<std::string> block;
        bool enabled;
        double interval;
        ZelUrlRequestMethod method;
        bool hasInit;
        std::optional<std::string> ticket;
    };
    // The rows pin how loosely each key is read. The number 1 enables but the text "yes" does not;
    // "POST" has to be upper case; a time given as text falls back to 60 while 2.5 is kept; an
    // empty URL or a numeric ticket counts as absent.
    for (const auto& c : std::vector<Case>{
             {"absent", std::nullopt, false, 60.0, ZelUrlRequestMethod::get, false, std::nullopt},
             {"not an object", R"([1,2])", false, 60.0, ZelUrlRequestMethod::get, false,
              std::nullopt},
             {"full",
              R"({"initializeUrl":"https://a/i","url":"https://a/v","enabled":true,"time":30,
                  "ticket":"t","method":"POST"})",
              true, 30.0, ZelUrlRequestMethod::post, true, "t"},
             {"lower-case post is GET", R"({"method":"post"})", false, 60.0,
              ZelUrlRequestMethod::get, false, std::nullopt},
             {"time as text keeps default", R"({"time":"30","enabled":1})", true, 60.0,
              ZelUrlRequestMethod::get, false, std::nullopt},
             {"fractional time", R"({"time":2.5,"enabled":"yes"})", false, 2.5,
              ZelUrlRequestMethod::get, false, std::nullopt},
             {"empty url is none", R"({"initializeUrl":"","ticket":5})", false, 60.0,
              ZelUrlRequestMethod::get, false, std::nullopt},
         }) {
        std::optional<nlohmann::json> json;
        if (c.block)
            json = nlohmann::json::parse(*c.block);
        // An absent block is passed as a null pointer, which has to yield a disabled heartbeat
        // with defaults, not a null result: the checks below dereference it in the "absent" row
        // too.
        auto heartbeat = readHeartbeat(json ? &*json : nullptr);
        EXPECT_EQ(heartbeat->isEnabled(), c.enabled) << c.name;
        EXPECT_DOUBLE_EQ(heartbeat->validationInterval(), c.interval) << c.name;
        EXPECT_EQ(heartbeat->method(), c.method) << c.name;
        EXPECT_EQ(heartbeat->initUrl().has_value(), c.hasInit) << c.name;
        EXPECT_EQ(heartbeat->ticket(), c.ticket) << c.name;
        EXPECT_EQ(heartbeat->type(), ZelHeartbeatType::default_) << c.name;
        EXPECT_EQ(heartbeat->state(), ZelHeartbeatState::inactive) << c.name;
    }
}

TEST_F(HeartbeatTest, InitialisationStoresTheTicketAndValidatesOnePeriodLater) {
    sim.http().reply("*", initUrl, 200, R"({"data":"T1"})");
    sim.http().reply("*", validateUrl, 204, "");
    auto heartbeat = make(initUrl, validateUrl, 30.0);
    start(heartbeat);
    // The state changes inside `start`, before the loop has delivered any reply.
    EXPECT_EQ(heartbeat->state(), ZelHeartbeatState::initializing);
    sim.runUntilIdle();
    EXPECT_EQ(calls.initialized, 1);
    EXPECT_EQ(heartbeat->ticket(), "T1");

    auto init = sim.http().requestsTo("*", initUrl).at(0);
    // Without init parameters the request is a GET with no body; the parameters test below shows
    // the same configured method turning into a POST.
    EXPECT_EQ(init.method, "GET");
    EXPECT_FALSE(init.body.has_value());
    ASSERT_EQ(init.headers.size(), 1u);
    EXPECT_EQ(init.headers[0].second, "application/json");

    // With a 30 s interval the first validation is due at 30.0 s: none at 29.9, one after another
    // 0.1. The next 60 s bring those at 60 and 90, which makes three.
    sim.advance(29.9);
    EXPECT_EQ(sentTo(validateUrl), 0u);
    sim.advance(0.1);
    ASSERT_EQ(sentTo(validateUrl), 1u);
    auto validation = sim.http().requestsTo("*", validateUrl).at(0);
    // Validation is a POST carrying the ticket even though the heartbeat was created with GET.
    EXPECT_EQ(validation.method, "POST");
    EXPECT_EQ(platform::toText(*validation.body), R"({"ticket":"T1"})");
    sim.advance(60.0);
    EXPECT_EQ(sentTo(validateUrl), 3u);
    EXPECT_TRUE(calls.invalid.empty());
    EXPECT_EQ(heartbeat->state(), ZelHeartbeatState::active);
    // The pending timer owns a reference to the heartbeat, so letting the local pointer go would
    // not end it.
    heartbeat->reset();
}

TEST_F(HeartbeatTest, InitParamsAndHeadersGoWithTheRequests) {
    sim.http().reply("*", initUrl, 200, R"({"data":"T"})");
    auto heartbeat = make();
    // Init parameters have to be set before `start`, which sends the request. They become its JSON
    // body and make it a POST despite the configured GET.
    heartbeat->setInitParams(JsonObject{{"videoId", JsonValue(7)}});
    heartbeat->setRequestHeaderFields(std::map<std::string, std::string>{{"X-Client", "zel"}});
    start(heartbeat);
    sim.runUntilIdle();
    auto init = sim.http().requestsTo("*", initUrl).at(0);
    EXPECT_EQ(init.method, "POST");
    EXPECT_EQ(platform::toText(*init.body), R"({"videoId":7})");
    // The caller's field is added to the heartbeat's own header and does not replace it.
    EXPECT_EQ(init.headers.size(), 2u);
    heartbeat->reset();
}

TEST_F(HeartbeatTest, FailuresReachOnInvalidWithTheirCodesAndLeaveNothingRunning) {
    // `code` tells which step failed: 502 for a missing or unusable init URL, 500 for
    // initialisation, 503 for a missing validate URL, 501 for validation. `internalCode` is the
    // code in the server's JSON reply when there is one, otherwise it repeats `code`.
    struct Case {
        std::string name;
        std::function<void(zel::test::SimPlatform&)> script;
        std::optional<std::string> init;
        std::optional<std::string> validate;
        std::int64_t code;
        std::int64_t internalCode;
        std::optional<std::string> message;
        // Zero for failures that come before the session is running; 60, one whole interval, for
        // those that need the first validation.
        double advance;
    };
    for (const auto& c : std::vector<Case>{
             {"no init url", [](auto&) {}, std::nullopt, validateUrl, 502, 502, std::nullopt, 0},
             {"init url of another scheme", [](auto&) {}, "file:///etc/passwd", validateUrl, 502,
              502, std::nullopt, 0},
             {"init reply without text data",
              [](auto& s) { s.http().reply("*", initUrl, 200, R"({"data":12})"); }, initUrl,
              validateUrl, 500, 500, std::nullopt, 0},
             {"init refused with message",
              [](auto& s) {
                  // The HTTP status 403 appears in neither code: the error carries 500 for the
                  // step and 42 from the body.
                  s.http().reply("*", initUrl, 403, R"({"message":"Too many","code":42})");
              },
              initUrl, validateUrl, 500, 42, "Too many", 0},
             {"init unreachable", [](auto& s) { s.http().failTransport("*", initUrl, "down"); },
              initUrl, validateUrl, 500, 500, std::nullopt, 0},
             {"no validate url",
              [](auto& s) { s.http().reply("*", initUrl, 200, R"({"data":"T"})"); }, initUrl,
              std::nullopt, 503, 503, std::nullopt, 60},
             {"validation refused with message",
              [](auto& s) {
                  s.http().reply("*", initUrl, 200, R"({"data":"T"})");
                  s.http().reply("*", validateUrl, 401, R"({"message":"Expired","code":7})");
              },
              initUrl, validateUrl, 501, 7, "Expired", 60},
             {"validation failed without json",
              [](auto& s) {
                  s.http().reply("*", initUrl, 200, R"({"data":"T"})");
                  // A body that is not JSON must not hide the failure: both codes fall back to
                  // 501.
                  s.http().reply("*", validateUrl, 500, "<html>");
              },
              initUrl, validateUrl, 501, 501, std::nullopt, 60},
         }) {
        // Each row gets its own platform and tally instead of the fixture's, so that scripted
        // replies and request counts do not carry over from one row to the next.
        zel::test::SimPlatform local;
        Calls seen;
        c.script(local);
        auto url = [](const std::optional<std::string>& t) {
            return t ? Url::parse(*t) : std::nullopt;
        };
        auto heartbeat = ZelHeartbeat::create(std::nullopt, url(c.init), url(c.validate), true, 60,
                                              std::nullopt, ZelUrlRequestMethod::get);
        heartbeat->start([&] { ++seen.initialized; },
                         [&](const ZelError& e) { seen.invalid.push_back(e); });
        local.runUntilIdle();
        local.advance(c.advance);
        ASSERT_EQ(seen.invalid.size(), 1u) << c.name;
        const auto& e = seen.invalid[0];
        EXPECT_EQ(e.code(), c.code) << c.name;
        EXPECT_EQ(e.internalCode(), c.internalCode) << c.name;
        // A message from the server becomes the text shown to the user, paired with a fixed
        // technical text. Without one, the technical text has to be something else.
        if (c.message) {
            EXPECT_EQ(e.localizedDescription(), *c.message) << c.name;
            EXPECT_EQ(e.technicalDescription(), "heartbeat Error") << c.name;
        } else {
            EXPECT_NE(e.technicalDescription(), "heartbeat Error") << c.name;
        }
        EXPECT_EQ(heartbeat->state(), ZelHeartbeatState::inactive) << c.name;
        EXPECT_FALSE(heartbeat->hasValidationTimer()) << c.name;
        // The scheme is rejected before anything is sent, so the error does not come from a failed
        // request.
        if (c.name == "init url of another scheme") {
            EXPECT_TRUE(local.http().requests().empty());
        }
        // Callbacks are gone: nothing more is reported, and no timer fires.
        local.advance(600);
        // Ten more intervals pass, enough for a surviving timer to validate again and report a
        // second error.
        EXPECT_EQ(seen.invalid.size(), 1u) << c.name;
        EXPECT_EQ(local.loop().pendingCount(), 0u) << c.name;
    }
}

// With no initialisation to wait for, the initialized callback runs inside `start`, so the count
// is checked before the loop runs. The first validation still waits one full interval.
TEST_F(HeartbeatTest, ValidateOnlyStartsAtOnceWithItsTicket) {
    sim.http().reply("*", validateUrl, 200, "");
    auto heartbeat = make(std::nullopt, validateUrl, 10, ZelHeartbeatType::validateOnly, "given");
    start(heartbeat);
    EXPECT_EQ(calls.initialized, 1);
    EXPECT_EQ(heartbeat->state(), ZelHeartbeatState::active);
    sim.advance(10);
    EXPECT_EQ(platform::toText(*sim.http().requestsTo("*", validateUrl).at(0).body),
              R"({"ticket":"given"})");
    heartbeat->reset();
}

TEST_F(HeartbeatTest, ValidationWithoutTicketSendsEmptyText) {
    sim.http().reply("*", validateUrl, 200, "");
    auto heartbeat = make(std::nullopt, validateUrl, 5);
    heartbeat->resume(); // never started: validates with no callbacks
    // The `ticket` key is sent even when there is no ticket, with empty text as its value.
    sim.advance(5);
    EXPECT_EQ(platform::toText(*sim.http().requestsTo("*", validateUrl).at(0).body),
              R"({"ticket":""})");
    heartbeat->reset();
}

TEST_F(HeartbeatTest, StopKeepsCallbacksAndResumeRestartsOnlyFromRest) {
    auto heartbeat = active(20);
    // The state is already active here, so `resume` has to leave the running timer as it is.
    heartbeat->resume(); // active: nothing changes
    heartbeat->stop();
    EXPECT_EQ(heartbeat->state(), ZelHeartbeatState::inactive);
    EXPECT_FALSE(heartbeat->hasValidationTimer());
    // Five periods of 20 s pass without a request.
    sim.advance(100);
    EXPECT_EQ(sentTo(validateUrl), 0u);

    sim.http().reply("*", validateUrl, 401, "");
    heartbeat->resume();
    EXPECT_EQ(heartbeat->state(), ZelHeartbeatState::active);
    sim.advance(20);
    ASSERT_EQ(calls.invalid.size(), 1u); // the callbacks survived the stop
    EXPECT_EQ(calls.invalid[0].code(), 501);
    expectDead(*heartbeat);
    EXPECT_EQ(heartbeat->ticket(), "T1"); // kept for the next run
}

// A stopped heartbeat acts on no reply to a request it sent before the stop; it keeps its
// callbacks for the next start.
TEST_F(HeartbeatTest, StopDropsThePendingInitialisationAndValidation) {
    // The last argument delays the reply by 5 s, so it is still on its way when the heartbeat
    // stops and arrives within the 10 s advanced below.
    sim.http().reply("*", initUrl, 200, R"({"data":"late"})", {}, 5.0);
    auto heartbeat = make();
    start(heartbeat);
    heartbeat->stop();
    sim.advance(10);
    EXPECT_EQ(calls.initialized, 0);
    // The late ticket must not be stored either, or a stopped heartbeat would carry "late" into
    // its next run.
    EXPECT_EQ(heartbeat->ticket(), std::nullopt);
    expectDead(*heartbeat);

    auto validating = active(10);
    sim.http().reply("*", validateUrl, 401, "", {}, 3.0);
    sim.advance(10); // validation sent, its failure due in 3 s
    validating->stop();
    sim.advance(3);
    EXPECT_TRUE(calls.invalid.empty());
    expectDead(*validating);

    sim.http().reply("*", initUrl, 200, R"({"data":"T2"})");
    start(validating);
    sim.runUntilIdle();
    // One call comes from `active` and one from this restart; the first heartbeat, stopped in
    // time, added none.
    EXPECT_EQ(calls.initialized, 2);
    EXPECT_EQ(validating->state(), ZelHeartbeatState::active);
    validating->reset();
}

TEST_F(HeartbeatTest, ResetDropsPendingAndStaleReplies) {
    sim.http().reply("*", initUrl, 200, R"({"data":"late"})", {}, 5.0);
    auto heartbeat = make();
    start(heartbeat);
    heartbeat->reset();
    sim.advance(10);
    EXPECT_EQ(calls.initialized, 0);
    EXPECT_EQ(heartbeat->ticket(), std::nullopt);
    expectDead(*heartbeat);

    // A validation failure arriving after a reset does not end the next run.
    auto second = active(10);
    // The failure is sent for at 10 s and due at 13 s. By then the same object has been reset and
    // is active again, so looking at its state alone could not tell the old reply from one of the
    // new run.
    sim.http().reply("*", validateUrl, 500, "", {}, 3.0);
    sim.advance(10); // validation sent, reply due in 3 s
    second->reset();
    sim.http().reply("*", initUrl, 200, R"({"data":"T2"})");
    start(second);
    sim.runUntilIdle();
    // Delivers the old failure, well before the new run's own first validation at 10 s.
    sim.advance(3);
    EXPECT_TRUE(calls.invalid.empty());
    EXPECT_EQ(second->state(), ZelHeartbeatState::active);
    second->reset();
}

// An interval of zero is raised to 1 s, so ten seconds give exactly ten validations instead of a
// timer that fires without time moving on.
TEST_F(HeartbeatTest, ValidationIntervalHasAFloorOfOneSecond) {
    sim.http().reply("*", validateUrl, 200, "");
    auto heartbeat = make(std::nullopt, validateUrl, 0.0, ZelHeartbeatType::validateOnly, "t");
    start(heartbeat);
    sim.advance(10.0);
    EXPECT_EQ(sentTo(validateUrl), 10u);
    heartbeat->reset();
}

TEST_F(HeartbeatTest, ExternalSessionTokenOutcomes) {
    auto heartbeat = active(20);
    std::vector<std::pair<std::optional<std::string>, std::optional<std::int64_t>>> results;
    // Keeps the token and only the outer error code of each answer, in the order they arrive.
    auto record = [&](const std::optional<std::string>& token, const std::optional<ZelError>& e) {
        results.emplace_back(token, e ? std::optional(e->code()) : std::nullopt);
    };

    heartbeat->requestExternalSessionToken(std::nullopt, record);
    // Without a URL the caller is answered inside the call, before the loop runs.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].second, 504);

    sim.http().reply("*", heartbeatTokenUrl, 400, R"({"message":"No","code":9})");
    heartbeat->requestExternalSessionToken(Url::parse(heartbeatTokenUrl), record);
    sim.runUntilIdle();
    EXPECT_EQ(results.at(1), (std::pair<std::optional<std::string>, std::optional<std::int64_t>>{
                                 std::nullopt, 504}));
    // A refused token request concerns only its caller: the heartbeat goes on and `calls.invalid`
    // stays untouched.
    EXPECT_EQ(heartbeat->state(), ZelHeartbeatState::active);

    sim.http().reply("*", heartbeatTokenUrl, 200, R"({"data":"EXT"})");
    heartbeat->requestExternalSessionToken(Url::parse(heartbeatTokenUrl), record);
    sim.runUntilIdle();
    EXPECT_EQ(results.at(2).first, "EXT");
    EXPECT_EQ(platform::toText(*sim.http().requestsTo("*", heartbeatTokenUrl).back().body),
              R"({"ticket":"T1"})");
    // Once the external token is issued, the heartbeat stops validating by itself; 100 s, five
    // periods, pass without a request.
    EXPECT_EQ(heartbeat->state(), ZelHeartbeatState::activeExternal);
    EXPECT_FALSE(heartbeat->hasValidationTimer());
    sim.advance(100);
    EXPECT_EQ(sentTo(validateUrl), 0u);

    sim.http().reply("*", validateUrl, 200, "");
    // `resume` also works from the external state and starts a full 20 s period, not a validation
    // at once.
    heartbeat->resume();
    sim.advance(20);
    EXPECT_EQ(sentTo(validateUrl), 1u);

    // A 2xx reply without a token fails the heartbeat and still answers the caller.
    sim.http().reply("*", heartbeatTokenUrl, 200, R"({"nodata":1})");
    heartbeat->requestExternalSessionToken(Url::parse(heartbeatTokenUrl), record);
    sim.runUntilIdle();
    EXPECT_EQ(results.at(3).second, 504);
    // Exactly one entry shows that the two earlier 504 answers did not reach the invalid callback,
    // while this one reached both the callback and the caller.
    ASSERT_EQ(calls.invalid.size(), 1u);
    EXPECT_EQ(calls.invalid[0].code(), 504);
    expectDead(*heartbeat);
}

TEST_F(HeartbeatTest, TimerHoldsTheHeartbeatUntilReset) {
    auto heartbeat = active(30);
    std::weak_ptr<ZelHeartbeat> weak = heartbeat;
    // This resets the shared pointer, not the heartbeat: it drops the test's reference and leaves
    // the timer's as the only owner.
    heartbeat.reset();
    EXPECT_FALSE(weak.expired());
    // This is the heartbeat's own `reset`, which drops the timer. The temporary from `lock` keeps
    // the object alive through the call and releases it at the end of the statement.
    weak.lock()->reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(HeartbeatTest, AStalledServiceHasOneValidationInFlightAtATime) {
    auto heartbeat = active(10.0);
    // The request goes out at 10 s and is answered at 55 s. The ticks at 20, 30, 40 and 50 s have
    // to be skipped, or a stalled service would pile up requests.
    sim.http().reply("*", validateUrl, 204, "", {}, 45.0);
    sim.advance(10.0);
    EXPECT_TRUE(heartbeat->isValidating());
    sim.advance(40.0); // four more periods while the first request waits
    EXPECT_EQ(sentTo(validateUrl), 1u);
    sim.advance(6.0); // answered
    EXPECT_FALSE(heartbeat->isValidating());
    sim.advance(5.0);
    // The second request goes out at the 60 s tick, 5 s after the answer: the timer keeps its
    // rhythm while ticks are skipped and does not start a new period from the reply.
    EXPECT_EQ(sentTo(validateUrl), 2u);
    EXPECT_EQ(heartbeat->state(), ZelHeartbeatState::active);
    EXPECT_TRUE(calls.invalid.empty());
    heartbeat->reset();
}
