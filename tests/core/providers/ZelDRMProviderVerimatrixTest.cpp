/*
 * Checks the Verimatrix key exchange on simulated HTTP: a certificate is fetched, then a token,
 * and the token goes into the licence request that yields the content key. Certificate and token
 * are cached, and a later call answers from the cache while it still refreshes it. Rig sets up a
 * provider whose addresses all answer well, and the tests change single replies or settings on it.
 * Results arrive through Outcome, mostly after sim.runUntilIdle has let the queued replies
 * through. The remaining tests cover building the licence URL, the rule for sending the
 * authorization, and the two reply parsers.
 */
#include "zel/providers/drm/ZelDRMProviderVerimatrix.hpp"

#include "zel/ZelError.hpp"
#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/platform/Base64.hpp"
#include "zel/providers/drm/ZelDRMParsersVerimatrix.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using Bytes = ZelDRMProvider::Bytes;
namespace rx = platform::rx;

namespace {

constexpr const char* certUrl = "https://keys.example/cert";
constexpr const char* tokenUrl = "https://keys.example/token";
// Ends in "token=", so the token is filled in as that item's value. The tests script and look up
// this address without its query.
constexpr const char* licenseUrl = "https://keys.example/ckc?token=";
constexpr const char* viewer = "Bearer viewer-secret-77";

Bytes bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Wraps a key the way the licence service does, as base64 inside JSON: "key" gives {"ckc":"a2V5"}.
std::string ckc(const std::string& key) {
    return R"({"ckc":")" + platform::base64Encode(key) + R"("})";
}

template <class T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    // Counts values and errors together, so 1 proves that exactly one of the two arrived and
    // nothing followed it.
    int events = 0;
    rx::DisposablePtr subscription;
};

// The callbacks share ownership of the outcome, so it is still valid for a late event when the
// caller drops the result. It is created before subscribing because a cached value can arrive
// during the subscribe call itself.
template <class T> std::shared_ptr<Outcome<T>> observe(const rx::Single<T>& single) {
    auto outcome = std::make_shared<Outcome<T>>();
    outcome->subscription = single.subscribe(
        [outcome](const T& value) {
            outcome->value = value;
            ++outcome->events;
        },
        [outcome](std::exception_ptr error) {
            outcome->error = std::move(error);
            ++outcome->events;
        });
    return outcome;
}

// Gives code, internal code and text in one string, such as "101/0 Certificate Url is nil!".
// Errors that are no ZelError give nothing, and the failure table relies on that to tell
// configuration errors from the others.
std::optional<std::string> description(const std::exception_ptr& error) {
    if (auto zel = asZelError(error))
        return std::to_string(zel->code()) + "/" + std::to_string(zel->internalCode()) + " " +
               zel->localizedDescription();
    return std::nullopt;
}

/// A provider whose three addresses answer well, on the simulated platform.
struct Rig {
    Rig() {
        drm->certificate = platform::Url::parse(certUrl);
        drm->tokenUrl = platform::Url::parse(tokenUrl);
        drm->licenseAcquisitionUrl = platform::Url::parse(licenseUrl);
        drm->customData.emplace("authorization", std::string(viewer));
        sim.http().reply("GET", certUrl, 200, "CERT-1");
        // The token contains "/", "+" and "=", so a missing or doubled escape shows up in the
        // licence URL.
        sim.http().reply("POST", tokenUrl, 200, R"({"data":{"token":"t/1+2="}})");
        sim.http().reply("POST", "https://keys.example/ckc", 200, ckc("KEY-RESPONSE"));
        // The provider shares the drm object with the rig, so a test can still change an address
        // after this point and the provider sees it.
        provider = std::make_shared<ZelDRMProviderVerimatrix>(drm);
    }

    std::vector<platform::HttpRequest> sent(const std::string& method, const std::string& url) {
        return sim.http().requestsTo(method, url);
    }

    // Declared first so that the platform is in place before the provider is built and is
    // destroyed after it.
    test::SimPlatform sim;
    std::shared_ptr<ZelDRM> drm = std::make_shared<ZelDRM>();
    std::shared_ptr<ZelDRMProviderVerimatrix> provider;
};

// Gives each TEST_F the rig's members directly. The failure table uses a bare Rig instead, because
// it needs a new one for each case.
class VerimatrixTest : public ::testing::Test, public Rig {};

} // namespace

TEST_F(VerimatrixTest, FullExchangeSendsCertificateTokenAndLicenceRequests) {
    auto certificate = observe(provider->certificate());
    sim.runUntilIdle();
    ASSERT_EQ(certificate->value, bytes("CERT-1"));
    EXPECT_EQ(provider->loadedCertificate(), bytes("CERT-1"));

    // Chosen so that the base64 text holds all the awkward characters: fb ff 00 encodes to "+/8A"
    // and the bytes of "+=" to "Kz0=".
    const Bytes spc = {0xfb, 0xff, 0x00, '+', '='};
    auto key = observe(provider->contentKeyContext(spc));
    sim.runUntilIdle();
    ASSERT_EQ(key->value, bytes("KEY-RESPONSE")) << description(key->error).value_or("?");
    EXPECT_EQ(key->events, 1);

    const auto tokens = sent("POST", tokenUrl);
    ASSERT_EQ(tokens.size(), 1u);
    // The whole header set is compared, so the token request must carry the authorization and
    // nothing else.
    EXPECT_EQ(tokens[0].headers, (platform::HttpHeaders{{"authorization", viewer}}));
    const auto licences = sent("POST", "https://keys.example/ckc");
    ASSERT_EQ(licences.size(), 1u);
    // The token goes in as an escaped query value, the key request as an escaped form field.
    EXPECT_EQ(licences[0].url, "https://keys.example/ckc?token=t/1%2B2%3D");
    const std::string body(licences[0].body->begin(), licences[0].body->end());
    EXPECT_EQ(body, "spc=%2B/8AKz0%3D"); // "+/8AKz0=": '+' and '=' escaped, '/' may stay
    // A reply object serves here only for its lookup of a header by name.
    platform::HttpReply headers;
    headers.headers = licences[0].headers;
    EXPECT_EQ(headers.header("Content-type"), "application/x-www-form-urlencoded");
    // The token is kept as the service sent it. Escaping happens only when the licence URL is
    // built.
    EXPECT_EQ(provider->loadedDrmToken(), "t/1+2=");
}

// The licence request goes out as the token reply is handled, not one turn of the main loop
// later: the viewer waits for every turn on the way to the key.
TEST_F(VerimatrixTest, TheLicenceRequestFollowsTheTokenReplyAtOnce) {
    auto key = observe(provider->contentKeyContext(bytes("spc")));
    // The loop has not run yet, so the token request must go out during the subscription.
    ASSERT_EQ(sent("POST", tokenUrl).size(), 1u);
    // Queued behind the token reply.
    std::optional<std::size_t> licencesAfterTheTokenReply;
    // A licence request put off by one turn would be queued behind this task, and the count taken
    // here would be 0 instead of 1.
    sim.loop().post(
        [&] { licencesAfterTheTokenReply = sent("POST", "https://keys.example/ckc").size(); });
    sim.runUntilIdle();
    EXPECT_EQ(licencesAfterTheTokenReply, 1u);
    EXPECT_TRUE(key->value);
}

TEST_F(VerimatrixTest, SecondRequestUsesTheCachesAndStillRefreshesThem) {
    // The first round only fills the two caches, so its outcomes are dropped.
    observe(provider->certificate());
    observe(provider->contentKeyContext(bytes("spc")));
    sim.runUntilIdle();
    // From here on the services answer differently, which shows whether a result came from the
    // cache or from the network.
    sim.http().reply("GET", certUrl, 200, "CERT-2");
    sim.http().reply("POST", tokenUrl, 200, R"({"data":{"token":"second"}})");

    auto certificate = observe(provider->certificate());
    auto key = observe(provider->contentKeyContext(bytes("spc")));
    // The cached certificate answers before any request goes out.
    EXPECT_EQ(certificate->value, bytes("CERT-1"));
    sim.runUntilIdle();
    // The refresh must not reach the subscriber as a second value.
    EXPECT_EQ(certificate->events, 1);
    EXPECT_EQ(sent("GET", certUrl).size(), 2u);
    EXPECT_EQ(sent("POST", tokenUrl).size(), 2u);
    const auto licences = sent("POST", "https://keys.example/ckc");
    ASSERT_EQ(licences.size(), 2u);
    // The cached token answers at once, and still the token request goes out before the
    // licence request.
    std::vector<std::string> order;
    // Cuts the query off so that the addresses can be compared. For a URL without "?" find returns
    // npos, and substr then keeps the whole string.
    for (const auto& request : sim.http().requests())
        order.push_back(request.url.substr(0, request.url.find('?')));
    EXPECT_EQ(order, (std::vector<std::string>{certUrl, tokenUrl, "https://keys.example/ckc",
                                               certUrl, tokenUrl, "https://keys.example/ckc"}));
    // The licence request still carries the cached token, while "second" is only stored for the
    // next call.
    EXPECT_EQ(licences[1].url, "https://keys.example/ckc?token=t/1%2B2%3D");
    EXPECT_EQ(provider->loadedCertificate(), bytes("CERT-2"));
    EXPECT_EQ(provider->loadedDrmToken(), "second");
    EXPECT_TRUE(key->value);
}

TEST_F(VerimatrixTest, CachedCertificateHidesAMissingAddress) {
    observe(provider->certificate());
    sim.runUntilIdle();
    // Without a cached certificate this would give the error "Certificate Url is nil!". The cached
    // one answers instead, and no error may follow it.
    drm->certificate.reset();
    auto certificate = observe(provider->certificate());
    sim.runUntilIdle();
    EXPECT_EQ(certificate->value, bytes("CERT-1"));
    EXPECT_FALSE(certificate->error);
}

TEST(VerimatrixFailureTest, EveryFailureRoadYieldsItsError) {
    struct Case {
        const char* name;
        // Spoils one thing in a rig that otherwise works, so the failure can be put down to that
        // change.
        std::function<void(Rig&)> arrange;
        bool certificate; // which operation fails
        // The expected text of a ZelError. Empty means that the error must be of another kind, as
        // description gives nothing for those.
        std::optional<std::string> configError;
        // The two counts show how far the exchange got: 0 and 0 means it stopped before sending
        // either request, 1 and 0 that it failed on the token, 1 and 1 that the licence reply was
        // at fault.
        std::size_t tokenRequests;
        std::size_t licenceRequests;
    };
    // The missing licence address expects no token request either, so that address has to be
    // checked before the exchange starts. The plain http token address must also fail before
    // anything is sent, or the authorization would travel unencrypted.
    const std::vector<Case> cases = {
        {"no certificate address", [](auto& t) { t.drm->certificate.reset(); }, true,
         "101/0 Certificate Url is nil!", 0, 0},
        {"certificate HTTP error", [](auto& t) { t.sim.http().reply("GET", certUrl, 500); }, true,
         std::nullopt, 0, 0},
        {"no token address", [](auto& t) { t.drm->tokenUrl.reset(); }, false,
         "101/0 DrmToken Url or authorization is nil!", 0, 0},
        {"token address over plain http",
         [](auto& t) { t.drm->tokenUrl = platform::Url::parse("http://keys.example/token"); },
         false, "101/0 DrmToken Url must use https!", 0, 0},
        {"no licence address", [](auto& t) { t.drm->licenseAcquisitionUrl.reset(); }, false,
         "101/0 License Url is nil!", 0, 0},
        {"token reply without token",
         [](auto& t) { t.sim.http().reply("POST", tokenUrl, 200, R"({"data":{}})"); }, false,
         std::nullopt, 1, 0},
        {"token service unreachable",
         [](auto& t) { t.sim.http().failTransport("POST", tokenUrl, "refused"); }, false,
         std::nullopt, 1, 0},
        {"licence reply without ckc",
         [](auto& t) {
             t.sim.http().reply("POST", "https://keys.example/ckc", 200, R"({"key":"x"})");
         },
         false, std::nullopt, 1, 1},
        {"licence reply not base64",
         [](auto& t) {
             t.sim.http().reply("POST", "https://keys.example/ckc", 200, R"({"ckc":"no base64!"})");
         },
         false, std::nullopt, 1, 1},
        {"licence error page",
         [](auto& t) { t.sim.http().reply("POST", "https://keys.example/ckc", 403, "denied"); },
         false, std::nullopt, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig per case keeps cached certificates and tokens from hiding the next failure.
        Rig t;
        c.arrange(t);
        std::shared_ptr<Outcome<Bytes>> outcome =
            c.certificate ? observe(t.provider->certificate())
                          : observe(t.provider->contentKeyContext(bytes("spc")));
        t.sim.runUntilIdle();
        EXPECT_EQ(outcome->events, 1);
        EXPECT_FALSE(outcome->value);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(description(outcome->error), c.configError);
        // Both spellings of the token address are counted, so a request sent over plain http would
        // be noticed too.
        EXPECT_EQ(t.sent("POST", tokenUrl).size() +
                      t.sent("POST", "http://keys.example/token").size(),
                  c.tokenRequests);
        EXPECT_EQ(t.sent("POST", "https://keys.example/ckc").size(), c.licenceRequests);
    }
}

TEST(VerimatrixLicenseUrlTest, TokenGoesInAsAnEscapedQueryItem) {
    struct Case {
        const char* base;
        const char* expected;
    };
    // The token "a&b=c d" must arrive as "a%26b%3Dc%20d", or it would split into two items. If the
    // address ends in an open item such as "t=", the token becomes its value, whatever the name.
    // Otherwise an item named token is added, after "?" or, with a query present, after "&".
    const std::vector<Case> cases = {
        {"https://k.example/ckc?token=", "https://k.example/ckc?token=a%26b%3Dc%20d"},
        {"https://k.example/ckc?x=1&t=", "https://k.example/ckc?x=1&t=a%26b%3Dc%20d"},
        {"https://k.example/ckc", "https://k.example/ckc?token=a%26b%3Dc%20d"},
        {"https://k.example/ckc?x=1", "https://k.example/ckc?x=1&token=a%26b%3Dc%20d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(ZelDRMProviderVerimatrix::licenseUrl(*platform::Url::parse(c.base), "a&b=c d")
                      .absoluteString(),
                  c.expected);
    }
}

TEST(VerimatrixLicenseUrlTest, AuthorizationTravelsOnlyOverHttpsOrLoopback) {
    for (const auto& [url, allowed] :
         std::vector<std::pair<std::string, bool>>{{"https://keys.example/t", true},
                                                   {"http://127.0.0.1:8080/t", true},
                                                   {"http://localhost/t", true},
                                                   {"http://[::1]:80/t", true},
                                                   {"http://keys.example/t", false},
                                                   {"http://127.example/t", false},
                                                   {"http://127.0.0.9/t", true},
                                                   {"http://128.0.0.1/t", false},
                                                   {"ftp://keys.example/t", false}}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(ZelDRMProviderVerimatrix::mayCarryAuthorization(*platform::Url::parse(url)),
                  allowed);
    }
}

TEST(VerimatrixParsersTest, OnlyUsableRepliesAreRead) {
    ZelDRMTokenParserVerimatrix tokens;
    ZelDRMLicenseParserVerimatrix licences;
    EXPECT_EQ(tokens.parse(bytes(R"({"data":{"token":"abc"}})")), "abc");
    // The token must be a non-empty string inside data. A number, an empty string or a token at
    // the top level is refused with an exception.
    for (const char* body : {"", "abc", "[]", R"({"data":{"token":""}})", R"({"data":{"token":1}})",
                             R"({"data":"abc"})", R"({"token":"abc"})"}) {
        SCOPED_TRACE(body);
        EXPECT_THROW(tokens.parse(bytes(body)), ZelParseError);
    }
    EXPECT_EQ(licences.parse(bytes(ckc("key"))), bytes("key"));
    // Base64 is read strictly: "a2V5" with a line break after it and "a2V" with its padding
    // missing are both refused. An empty ckc counts as no key.
    for (const char* body : {"", "raw key bytes", R"({"ckc":""})", R"({"ckc":"a2V5\n"})",
                             R"({"ckc":"a2V"})", R"({"ckc":7})", R"({"error":"denied"})"}) {
        SCOPED_TRACE(body);
        EXPECT_THROW(licences.parse(bytes(body)), ZelParseError);
    }
}

namespace {

/// A ClearKey key set with one key; `k` and `kid` as written unless given.
std::string keySet(std::optional<std::string> k = std::nullopt,
                   std::optional<std::string> kid = std::nullopt, const std::string& kty = "oct") {
    // Key and key id use the URL alphabet of base64, and by default each is 16 bytes long. The
    // cases below change one of them, or the key type, at a time.
    const auto url = platform::Base64Alphabet::url;
    return R"({"keys":[{"kty":")" + kty + R"(","kid":")" +
           kid.value_or(platform::base64Encode(std::string(16, '\x11'), url)) + R"(","k":")" +
           k.value_or(platform::base64Encode(std::string(16, '\x7f'), url)) +
           R"("}],"type":"temporary"})";
}

} // namespace

// A licence reply may be the key response itself rather than wrapped in "ckc": such a reply is
// handed on as it came when it is a key set the player can use, and refused otherwise.
TEST(VerimatrixParsersTest, AReplyThatIsAUsableKeySetIsTheKeyResponse) {
    ZelDRMLicenseParserVerimatrix licences;
    const auto url = platform::Base64Alphabet::url;
    // Sixteen bytes need 22 base64 characters, and two "=" fill them up to 24. A key written with
    // this padding must be accepted as well.
    const std::string padded = platform::base64Encode(std::string(16, '\x7f'), url) + "==";
    // The first 9 characters of the set are {"keys":[ and are cut off, so the usable key follows
    // an RSA entry in the same list. One usable key is enough, even if it is not the first.
    const std::string twoKeys =
        R"({"keys":[{"kty":"RSA","kid":"AA","k":"AA"},)" + keySet().substr(9);
    for (const std::string& body : {keySet(), keySet(padded), twoKeys}) {
        SCOPED_TRACE(body);
        // The reply must come back byte for byte, not decoded or written anew.
        EXPECT_EQ(licences.parse(bytes(body)), bytes(body));
    }
    // Which key sets hold a usable key is the key set's reading (ClearKeySet's tests); here, that
    // the parser goes by it.
    const std::vector<std::string> unusable = {
        R"({"keys":[]})",
        R"({"type":"temporary"})",
        keySet(std::nullopt, std::nullopt, "RSA"),
        keySet(platform::base64Encode(std::string(15, '\x7f'), url)),
        keySet(std::nullopt, ""),
    };
    // These fail in turn for an empty list, no list at all, the wrong key type, a key of 15 bytes
    // instead of 16 and an empty key id.
    for (const auto& body : unusable) {
        SCOPED_TRACE(body);
        EXPECT_THROW(licences.parse(bytes(body)), ZelParseError);
    }
}

// Takes the same rule through the whole exchange, where the key set arrives as the HTTP reply to
// the licence request.
TEST_F(VerimatrixTest, ALicenceReplyThatIsTheKeySetIsHandedOnUnchanged) {
    sim.http().reply("POST", "https://keys.example/ckc", 200, keySet());
    auto key = observe(provider->contentKeyContext(bytes("SPC")));
    sim.runUntilIdle();
    ASSERT_EQ(key->value, bytes(keySet())) << description(key->error).value_or("?");

    // The same provider is used again, so this also shows that an earlier key is not given out in
    // place of a refused reply, as a cached certificate would be.
    sim.http().reply("POST", "https://keys.example/ckc", 200, R"({"keys":[]})");
    auto refused = observe(provider->contentKeyContext(bytes("SPC")));
    sim.runUntilIdle();
    EXPECT_FALSE(refused->value);
    EXPECT_TRUE(refused->error);
}
