/*
 * Checks the direct stream URL provider and the factory that picks a provider by key. The provider
 * tests hand it input objects, subscribe to the single it returns and compare the one event that
 * arrives with the expected URL or error. The factory test registers small host providers in a new
 * factory for each row and compares the dynamic type of what comes back. No server or run loop
 * takes part, since the answers arrive while subscribe is still running.
 */
#include "zel/ZelError.hpp"
#include "zel/providers/ZelStreamUrlProviderBase.hpp"
#include "zel/providers/ZelStreamUrlProviderFactory.hpp"

#include <gtest/gtest.h>

#include <typeinfo>

using zel::JsonObject;
using zel::JsonValue;
using zel::platform::Url;
using zel::platform::rx::Single;

namespace {

// Counts callbacks of both kinds, so that a test can tell one answer from none or from a URL
// followed by an error.
struct UrlOutcome {
    std::optional<Url> url;
    std::optional<zel::ZelError> error;
    int events = 0;
};

// The direct provider answers while it is subscribed.
UrlOutcome subscribe(const Single<Url>& single) {
    // The callbacks hold a reference to this local, so the helper fits only singles that answer
    // before subscribe returns.
    UrlOutcome outcome;
    single.subscribe(
        [&outcome](const Url& url) {
            outcome.url = url;
            ++outcome.events;
        },
        [&outcome](std::exception_ptr e) {
            outcome.error = zel::asZelError(e);
            ++outcome.events;
        });
    return outcome;
}

// Registered through add without a key argument: the key the factory test then looks up is the one
// in `type`.
class HostProvider : public zel::ZelStreamUrlProvider {
public:
    static constexpr std::string_view type = "StreamAccess";
    Single<Url> streamUrl(const JsonObject&) override {
        return Single<Url>::just(*Url::parse("https://host.example/"));
    }
};

// Its own `type` hides the inherited "StreamAccess", so registering it claims "Base", the key a
// new factory answers with the direct provider.
class HostBase : public HostProvider {
public:
    static constexpr std::string_view type = "Base";
};

} // namespace

TEST(ZelStreamUrlProviderBaseTest, YieldsTheUrlUnderStreamUrlOrOneError) {
    // The leading space joins this tail to the closing bracket of the input listing in front of
    // it.
    const std::string missingType = " does not include expected Type for key streamUrl: String";
    struct Case {
        const char* name;
        JsonObject data;
        std::optional<std::string> url;
        std::optional<std::int64_t> code;
        std::optional<std::string> technical;
    };
    // Each row sets either url or code. Text that gives no URL ends in 1101 and quotes the text; a
    // value that is no text, or a missing key, ends in 1100 and lists the kinds of the input.
    const std::vector<Case> cases = {
        {"valid URL, nothing added",
         {{"streamUrl", "https://cdn.example/master.m3u8?x=1"}},
         "https://cdn.example/master.m3u8?x=1",
         {},
         {}},
        {"empty text",
         {{"streamUrl", ""}},
         {},
         1101,
         "StreamUrl cannot be created from given Input: "},
        {"text that is no URL",
         {{"streamUrl", "https://cdn.example/a b"}},
         {},
         1101,
         "StreamUrl cannot be created from given Input: https://cdn.example/a b"},
        {"number", {{"streamUrl", 5}}, {}, 1100, "Input Data:[\"streamUrl\": Int]" + missingType},
        {"absent value",
         {{"streamUrl", nullptr}},
         {},
         1100,
         "Input Data:[\"streamUrl\": null]" + missingType},
        {"no key", {}, {}, 1100, "Input Data:[]" + missingType},
        // Input meant for another provider may carry credentials: only kinds are shown.
        {"other provider's input",
         {{"authorization", "Bearer secret"}, {"streamId", 7}},
         {},
         1100,
         "Input Data:[\"authorization\": String, \"streamId\": Int]" + missingType},
    };
    zel::ZelStreamUrlProviderBase provider;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = subscribe(provider.streamUrl(c.data));
        EXPECT_EQ(outcome.events, 1);
        // Rows with a URL stop here, because the checks below dereference c.code, which such rows
        // leave empty.
        if (c.url) {
            ASSERT_TRUE(outcome.url);
            EXPECT_EQ(outcome.url->absoluteString(), *c.url);
            continue;
        }
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), *c.code);
        EXPECT_EQ(outcome.error->internalCode(), *c.code);
        EXPECT_EQ(outcome.error->technicalDescription(), c.technical);
        EXPECT_FALSE(outcome.error->action());
        // The expected text comes from a plain error of the same code, so the wording itself is
        // not pinned here.
        EXPECT_EQ(outcome.error->localizedDescription(),
                  zel::error(*zel::zelErrorTypeFromRawValue(*c.code)).localizedDescription());
    }
}

TEST(ZelStreamUrlProviderBaseTest, EachSubscriptionRunsAnew) {
    zel::ZelStreamUrlProviderBase provider;
    auto single = provider.streamUrl({{"streamUrl", "https://cdn.example/a.m3u8"}});
    EXPECT_TRUE(subscribe(single).url);
    EXPECT_TRUE(subscribe(single).url);
}

TEST(ZelStreamUrlProviderFactoryTest, UnregisteredKeysFallBackToTheDirectProvider) {
    struct Case {
        const char* name;
        std::function<void(zel::ZelStreamUrlProviderFactory&)> registrations;
        const char* key;
        // A reference, since std::type_info cannot be copied; the objects typeid refers to last
        // until the program ends.
        const std::type_info& expected;
    };
    const auto none = [](zel::ZelStreamUrlProviderFactory&) {};
    const auto host = [](zel::ZelStreamUrlProviderFactory& f) { f.add<HostProvider>(); };
    const auto hostBase = [](zel::ZelStreamUrlProviderFactory& f) { f.add<HostBase>(); };
    const std::vector<Case> cases = {
        {"Base of a new factory", none, "Base", typeid(zel::ZelStreamUrlProviderBase)},
        {"unregistered key", none, "Unknown", typeid(zel::ZelStreamUrlProviderBase)},
        {"empty key", none, "", typeid(zel::ZelStreamUrlProviderBase)},
        {"key differing in case", host, "streamaccess", typeid(zel::ZelStreamUrlProviderBase)},
        {"host type under its key", host, "StreamAccess", typeid(HostProvider)},
        {"host type replacing Base", hostBase, "Base", typeid(HostBase)},
        {"unregistered key with Base replaced", hostBase, "Unknown",
         typeid(zel::ZelStreamUrlProviderBase)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zel::ZelStreamUrlProviderFactory factory;
        c.registrations(factory);
        auto provider = factory.createStreamUrlProvider(c.key);
        ASSERT_NE(provider, nullptr);
        // typeid of a reference to a polymorphic object yields its dynamic type; the named
        // reference keeps the operand free of side effects.
        const auto& made = *provider;
        EXPECT_EQ(typeid(made), c.expected);
    }

    zel::ZelStreamUrlProviderFactory factory;
    // Both results are alive during the comparison, so the second object cannot have reused the
    // address of the first.
    EXPECT_NE(factory.createStreamUrlProvider("Base"), factory.createStreamUrlProvider("Base"));
}
