/*
 * Checks how a DRM description is read from JSON and how a provider is then chosen for it. The
 * reader test passes literal dictionaries to readDRM, and a few inputs to ZelDRM::create, and
 * compares the resulting fields, with URLs turned into text first. The factory test builds a new
 * factory per case, lets the case register host types, and compares the dynamic type of the
 * provider that comes back. The second stub derives from the first, so one cast reaches the stored
 * drm pointer in both.
 */
#include "zel/config/ZelDRM.hpp"
#include "zel/core/config/ZelDRMReader.hpp"
#include "zel/providers/ZelDRMProviderFactory.hpp"
#include "zel/providers/drm/ZelDRMProviderVerimatrix.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <typeinfo>

using zel::ZelDRM;
using zel::ZelDRMProvider;
using zel::platform::rx::Single;

namespace {

// A missing URL becomes nullopt and not empty text, so a rejected URL can't be mistaken for a
// present but blank one.
std::optional<std::string> text(const std::optional<zel::platform::Url>& url) {
    return url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
}

class HostDRMProvider : public ZelDRMProvider {
public:
    // Must equal the name the factory already holds at construction, because the replacement cases
    // depend on add overriding that entry.
    static constexpr std::string_view type = "verimatrix";
    explicit HostDRMProvider(const std::shared_ptr<ZelDRM>& drm) : drm(drm) {}
    Single<Bytes> certificate() override { return Single<Bytes>::just({}); }
    Single<Bytes> contentKeyContext(const Bytes&) override { return Single<Bytes>::just({}); }
    std::shared_ptr<ZelDRM> drm;
};

class OtherHostDRMProvider : public HostDRMProvider {
public:
    // Hides the inherited constant. Without it both stubs would carry the same name.
    static constexpr std::string_view type = "other";
    using HostDRMProvider::HostDRMProvider;
};

std::shared_ptr<ZelDRM> drmNaming(std::optional<std::string> provider) {
    auto drm = std::make_shared<ZelDRM>();
    drm->provider = std::move(provider);
    return drm;
}

} // namespace

TEST(ZelDRMTest, ReaderTakesTypedValuesAndUrlsOnly) {
    struct Case {
        const char* dict;
        bool enabled;
        std::string provider;
        std::optional<std::string> tokenUrl;
        std::optional<std::string> licenseUrl;
        std::optional<std::string> certificate;
    };
    // A wrongly typed value reads as absent and does not spoil its neighbours: a licence URL of 7
    // is dropped while the certificate beside it is kept. For enabled, the number 1 counts as true
    // but the text "true" does not. A URL with a space is dropped, and so is a licence URL under a
    // key other than fairplay.
    const std::vector<Case> cases = {
        {R"({})", false, "", {}, {}, {}},
        {R"({"enabled": true, "provider": "verimatrix", "tokenUrl": "https://keys.example/token",
             "licenseType": {"fairplay": {"licenseAcquisitionUrl": "https://keys.example/ckc",
                                          "certificate": "https://keys.example/cert.der"}}})",
         true, "verimatrix", "https://keys.example/token", "https://keys.example/ckc",
         "https://keys.example/cert.der"},
        {R"({"enabled": "true", "provider": 3, "tokenUrl": ""})", false, "", {}, {}, {}},
        {R"({"enabled": 1, "tokenUrl": "https://keys.example/token",
             "licenseType": {"widevine": {"licenseAcquisitionUrl": "https://keys.example/l"}}})",
         true,
         "",
         "https://keys.example/token",
         {},
         {}},
        {R"({"licenseType": {"fairplay": [{"certificate": "https://keys.example/c"}]}})",
         false,
         "",
         {},
         {},
         {}},
        {R"({"licenseType": "fairplay", "tokenUrl": "https://keys.example/a b"})",
         false,
         "",
         {},
         {},
         {}},
        {R"({"licenseType": {"fairplay": {"licenseAcquisitionUrl": 7,
                                          "certificate": "https://keys.example/c"}}})",
         false,
         "",
         {},
         {},
         "https://keys.example/c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dict);
        auto dict = nlohmann::json::parse(c.dict);
        auto drm = zel::readDRM(&dict);
        EXPECT_EQ(drm->enabled, c.enabled);
        // provider is an optional, so this also fails if the reader leaves it unset: a missing
        // name must read as "".
        EXPECT_EQ(drm->provider, c.provider);
        EXPECT_EQ(text(drm->tokenUrl), c.tokenUrl);
        EXPECT_EQ(text(drm->licenseAcquisitionUrl), c.licenseUrl);
        EXPECT_EQ(text(drm->certificate), c.certificate);
        EXPECT_TRUE(drm->customData.empty());
    }

    auto none = ZelDRM::create(std::nullopt);
    EXPECT_EQ(none->enabled, false);
    EXPECT_EQ(none->provider, "");
    // The text "x" is not accepted as customData, which stays empty.
    auto fromMap = ZelDRM::create(zel::JsonObject{{"enabled", true}, {"customData", "x"}});
    EXPECT_EQ(fromMap->enabled, true);
    EXPECT_TRUE(fromMap->customData.empty());

    // A default-constructed object has no provider at all, unlike one read from {}, whose provider
    // is "".
    ZelDRM untouched;
    EXPECT_FALSE(untouched.enabled || untouched.provider || untouched.tokenUrl ||
                 untouched.licenseAcquisitionUrl || untouched.certificate);
}

TEST(ZelDRMProviderFactoryTest, UnregisteredNamesFallBackToTheBuiltInProvider) {
    const std::type_info& builtInType = typeid(zel::ZelDRMProviderVerimatrix);

    struct Case {
        const char* name;
        std::function<void(zel::ZelDRMProviderFactory&)> registrations;
        std::optional<std::string> provider;
        // Held by reference because std::type_info can't be copied; typeid results live until the
        // program ends.
        const std::type_info& expected;
    };
    const auto none = [](zel::ZelDRMProviderFactory&) {};
    const auto host = [](zel::ZelDRMProviderFactory& f) {
        f.add<HostDRMProvider>();
        f.add<OtherHostDRMProvider>();
    };
    // In the last row the built-in name maps to a host type, yet "acme" still gives the built-in
    // provider. The fallback therefore must not look up the built-in name in the map.
    const std::vector<Case> cases = {
        {"built-in name", none, "verimatrix", builtInType},
        {"unregistered name", none, "acme", builtInType},
        {"empty name", none, "", builtInType},
        {"no name", none, std::nullopt, builtInType},
        {"host type under the built-in name", host, "verimatrix", typeid(HostDRMProvider)},
        {"host type under its own name", host, "other", typeid(OtherHostDRMProvider)},
        {"unregistered name with the built-in replaced", host, "acme", builtInType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zel::ZelDRMProviderFactory factory;
        EXPECT_EQ(factory.map.count("verimatrix"), 1u);
        c.registrations(factory);
        auto drm = drmNaming(c.provider);
        auto provider = factory.createDRMProvider(drm);
        ASSERT_NE(provider, nullptr);
        // typeid of a reference to a polymorphic object gives its dynamic type; applied to the
        // pointer it would give only the declared one.
        const auto& made = *provider;
        EXPECT_EQ(typeid(made), c.expected);
        // Null for the built-in provider, so the check that the same drm object was handed on runs
        // only for the stubs.
        if (auto* hosted = dynamic_cast<HostDRMProvider*>(provider.get())) {
            EXPECT_EQ(hosted->drm, drm);
        }
    }

    zel::ZelDRMProviderFactory factory;
    EXPECT_NE(factory.createDRMProvider(nullptr), nullptr);
}
