/*
 * Runs whole sessions on streams that ask for a content key, with the certificate, token and
 * licence addresses answered by fake HTTP. The fixture puts DRM settings into the shared
 * configuration before start() is called. The scripted media then raises a key request, and its
 * answer decides whether the session becomes active or ends in error 1039. The tests break one
 * step of that exchange at a time and read the session state, the player's key requests and the
 * recorded HTTP calls.
 */
#include "zel/config/ZelDRM.hpp"
#include "zel/platform/Base64.hpp"
#include "zel/platform/av/AssetResourceLoader.hpp"
#include "zel/testing/component/SessionTestSupport.hpp"

#include <gtest/gtest.h>

#include <tuple>

using namespace zel;
using namespace zel::platform::av;
using namespace zel::test;

namespace {

constexpr const char* certUrl = "https://keys.example/cert";
constexpr const char* keyTokenUrl = "https://keys.example/token";
constexpr const char* licenceUrl = "https://keys.example/ckc";

/// A protected stream: DRM settings in the configuration, the key service on fake HTTP.
class ContentKeySessionTest : public SessionTest {
public:
    ContentKeySessionTest() {
        auto drm = std::make_shared<ZelDRM>();
        drm->enabled = true;
        drm->certificate = platform::Url::parse(certUrl);
        drm->tokenUrl = platform::Url::parse(keyTokenUrl);
        // The address ends in an open query value and the token is appended to it, so "?t=" and
        // "tok" give "?t=tok". The fake route below is registered without the query.
        drm->licenseAcquisitionUrl = platform::Url::parse(std::string(licenceUrl) + "?t=");
        config->setDrm(drm);
        sim.http().reply("GET", certUrl, 200, "CERT");
        sim.http().reply("POST", keyTokenUrl, 200, R"({"data":{"token":"tok"}})");
        sim.http().reply("POST", licenceUrl, 200,
                         R"({"ckc":")" + platform::base64Encode(std::string("KEY")) + R"("})");
    }

    static SimMediaScript protectedScript(std::string keyUrl = "skd://content-1") {
        SimMediaScript script;
        script.contentKeyUrls = {std::move(keyUrl)};
        return script;
    }
};

} // namespace

TEST_F(ContentKeySessionTest, ProtectedStreamLoadsWithTheKeyFromTheProvider) {
    start(protectedScript());
    // Only the beginning of the state text is compared, as more may follow the word. On failure
    // the whole text is printed.
    EXPECT_EQ(state().rfind("active", 0), 0u) << state();
    const auto& requests = player()->contentKeyRequests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_TRUE(requests[0]->isFinished());
    EXPECT_FALSE(requests[0]->error());
    const auto key = requests[0]->respondedData();
    EXPECT_EQ(std::string(key.begin(), key.end()), "KEY");
    // The key request data went to the licence service made from certificate and content id.
    const auto licences = sim.http().requestsTo("POST", licenceUrl);
    ASSERT_EQ(licences.size(), 1u);
    EXPECT_EQ(licences[0].url, std::string(licenceUrl) + "?t=tok");
    const std::string body(licences[0].body->begin(), licences[0].body->end());
    // The base64 text ends in one "=", which has to be escaped as %3D in a form body.
    EXPECT_EQ(body, "spc=Q0VSVHxjb250ZW50LTE%3D"); // "CERT|content-1"
}

TEST_F(ContentKeySessionTest, AFailedKeyExchangeFailsTheSession) {
    struct Case {
        const char* name;
        std::function<void(platform::FakeHttpLoader&)> arrange;
        std::string keyUrl = "skd://content-1";
    };
    // The first four cases break an HTTP route. The last two leave the routes working and spoil
    // the key URL instead: one has nothing after the scheme, the other swaps two letters of it.
    const std::vector<Case> cases = {
        {"certificate missing", [](auto& http) { http.reply("GET", certUrl, 404); }},
        {"licence refused", [](auto& http) { http.reply("POST", licenceUrl, 403, "no"); }},
        {"licence without key", [](auto& http) { http.reply("POST", licenceUrl, 200, "{}"); }},
        {"key server unreachable",
         [](auto& http) { http.failTransport("POST", keyTokenUrl, "refused"); }},
        {"key URL without content id", [](auto&) {}, "skd://"},
        {"key URL of another scheme", [](auto&) {}, "sdk://content-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (session)
            session->close();
        // This replaces a working route of the fixture. Were it left in place, a later case would
        // still end in 1039, but from the earlier fault, and would prove nothing.
        c.arrange(sim.http());
        start(protectedScript(c.keyUrl));
        EXPECT_EQ(state(), "error 1039");
        ASSERT_EQ(player()->contentKeyRequests().size(), 1u);
        EXPECT_TRUE(player()->contentKeyRequests()[0]->error());
        // Put the working routes back for the next case.
        sim.http().reply("GET", certUrl, 200, "CERT");
        sim.http().reply("POST", keyTokenUrl, 200, R"({"data":{"token":"tok"}})");
        sim.http().reply("POST", licenceUrl, 200,
                         R"({"ckc":")" + platform::base64Encode(std::string("KEY")) + R"("})");
    }
}

TEST_F(ContentKeySessionTest, WithoutDrmNoDelegateAnswersKeys) {
    config->setDrm(nullptr);
    start(protectedScript());
    EXPECT_EQ(state(), "error 1039");
    // All three key addresses begin with this host, so an empty list means that not even the
    // certificate was fetched.
    EXPECT_TRUE(sim.http().requestsTo("*", "https://keys.example").empty());
}

// The key-server provider fails within the call when an address is missing. The failed key
// request fails the session, and whoever holds the session may end it right there (the player
// does): the key exchange under way must not rest on what that frees.
TEST_F(ContentKeySessionTest, AProviderFailingAtOnceMayEndTheSession) {
    struct Case {
        const char* name;
        std::function<void(ZelDRM&)> arrange;
    };
    const std::vector<Case> cases = {
        {"no certificate address", [](ZelDRM& drm) { drm.certificate.reset(); }},
        {"no token address", [](ZelDRM& drm) { drm.tokenUrl.reset(); }},
        {"no licence address", [](ZelDRM& drm) { drm.licenseAcquisitionUrl.reset(); }},
    };
    auto& drm = *config->drm();
    // make_tuple copies the three addresses. Each case clears one in the shared settings, and the
    // copy restores it for the next.
    const auto addresses =
        std::make_tuple(drm.certificate, drm.tokenUrl, drm.licenseAcquisitionUrl);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::tie(drm.certificate, drm.tokenUrl, drm.licenseAcquisitionUrl) = addresses;
        c.arrange(drm);
        std::vector<std::string> states;
        observer->onStateChange = [&](ZelMediaSession& changed) {
            states.push_back(describe(*changed.state()));
            if (!changed.state()->isError())
                return;
            // The session is closed while the reference is still good; the lines after it drop the
            // fixture's own pointers from inside the notification.
            changed.close();
            session.reset();
            asset->release();
            asset.reset();
        };
        start(protectedScript(), true, false);
        // Taken before the loop runs, because the callback empties session during the run. A weak
        // pointer made from an empty one would count as expired from the start.
        std::weak_ptr<ZelMediaSession> weak = session;
        sim.runUntilIdle();
        EXPECT_TRUE(weak.expired());
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back(), "error 1039");
        sim.advance(2.0);
        EXPECT_EQ(sim.loop().pendingCount(), 0u);
        // The callback refers to states, which ends with this pass of the loop.
        observer->onStateChange = nullptr;
    }
}
