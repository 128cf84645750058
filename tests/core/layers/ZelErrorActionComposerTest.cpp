/*
 * Exercises the retry action that a composer gives for an error type: which types get one, what a
 * tap on its button does to the stack, and whether everything is freed afterwards. The showError
 * helper puts an error layer with its composed action into a manager, and the tests then tap the
 * button or reset the stack and look at layers, views and resume calls. Each SimPlatform is
 * declared before the managers and layers it serves, so it is destroyed after them.
 */
#include "zel/layers/ZelErrorActionComposer.hpp"

#include "zel/ZelBundle.hpp"
#include "zel/layers/ZelDefaultErrorLayer.hpp"
#include "zel/layers/ZelLayerManager.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

namespace {

/// Shows `error` the way the player does: a default error layer in the stack, with the action
/// the composer gives for the error's type.
std::shared_ptr<ZelDefaultErrorLayer> showError(const std::shared_ptr<ZelLayerManager>& manager,
                                                ZelErrorType type,
                                                ZelErrorActionComposer::ResumeSession resume) {
    auto layer = ZelDefaultErrorLayer::create();
    auto failure = error(type);
    // Set once without an action and again below with it, so the button depends on the layer
    // taking over the later value.
    layer->setError(failure);
    // This reference to the composer ends on return, while the tap comes later, so the action
    // itself must keep what it needs.
    auto composer = ZelErrorActionComposer::create(std::move(resume), manager);
    failure.setAction(composer->action(type));
    layer->setError(failure);
    manager->insert(layer, ZelLayerType::error, false);
    return layer;
}

} // namespace

TEST(ZelErrorActionComposerTest, OnlyTheFourHeartbeatFailuresGetTheRetryAction) {
    zel::test::SimPlatform sim;
    auto composer = ZelErrorActionComposer::create([](bool) {}, ZelLayerManager::create());
    for (auto type : allZelErrorTypes()) {
        SCOPED_TRACE(toString(type));
        const auto code = rawValue(type);
        const auto action = composer->action(type);
        // Checks both directions: a type with code 502 must have an action, and one with code 499
        // or 504 must have none.
        ASSERT_EQ(action.has_value(), code >= 500 && code <= 503);
        if (action) {
            EXPECT_EQ(action->title, localized("ACTION_RETRY"));
            // A lookup that just hands back its key would satisfy the line above, so the title
            // must also differ from the key.
            EXPECT_NE(action->title, "ACTION_RETRY");
        }
    }
}

TEST(ZelErrorActionComposerTest, RetryTakesEveryErrorLayerAwayAtOnceAndResumesRestoring) {
    zel::test::SimPlatform sim;
    auto manager = ZelLayerManager::create();
    std::vector<bool> resumes;
    auto resume = [&](bool restoring) { resumes.push_back(restoring); };
    auto first = showError(manager, ZelErrorType::heartbeatValidationError, resume);
    auto second = showError(manager, ZelErrorType::heartbeatInitError, resume);
    ASSERT_EQ(manager->layers(ZelLayerType::error)->size(), 2u);
    ASSERT_NE(first->actionButton(), nullptr);

    // Only the first layer's button is tapped, yet the second layer has to go as well.
    first->actionButton()->sendActions(touchUpInside);

    // No simulated time passes after the tap, so a removal that waited for a fade would fail here.
    EXPECT_FALSE(manager->layers(ZelLayerType::error).has_value());
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_FALSE(first->hasRunningAnimations());
    // Taken away, not reset: the overlay still shows its texts.
    EXPECT_TRUE(first->titleLabel()->text().has_value());
    // One call for two layers, although each was given its own copy of the callback.
    EXPECT_EQ(resumes, std::vector<bool>{true});
}

TEST(ZelErrorActionComposerTest, OtherFailuresShowNoButton) {
    zel::test::SimPlatform sim;
    auto manager = ZelLayerManager::create();
    for (auto type : {ZelErrorType::heartbeatExternalSessionTokenError,
                      ZelErrorType::configLoadError, ZelErrorType::mediaSessionDecodeFailed}) {
        // The callback fails the test if anything resumes while the layer is merely shown.
        auto layer = showError(manager, type, [](bool) { FAIL(); });
        EXPECT_EQ(layer->actionButton(), nullptr) << toString(type);
    }
}

TEST(ZelErrorActionComposerTest, TheCycleThroughTheActionEndsWhenTheLayerLeavesTheStack) {
    struct Case {
        const char* name;
        std::function<void(ZelLayerManager&, ZelDefaultErrorLayer&)> leave;
    } cases[] = {
        {"retry",
         [](ZelLayerManager&, ZelDefaultErrorLayer& layer) {
             layer.actionButton()->sendActions(touchUpInside);
         }},
        {"stack reset", [](ZelLayerManager& manager, ZelDefaultErrorLayer&) { manager.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zel::test::SimPlatform sim;
        // Declared outside the inner scope so that they can be read after the strong references
        // there have ended.
        std::weak_ptr<ZelLayerManager> weakManager;
        std::weak_ptr<ZelDefaultErrorLayer> weakLayer;
        {
            auto manager = ZelLayerManager::create();
            // The callback captures nothing, so the test adds no reference of its own to the
            // cycle.
            auto layer = showError(manager, ZelErrorType::heartbeatInvalidInitUrl, [](bool) {});
            weakManager = manager;
            weakLayer = layer;
            c.leave(*manager, *layer);
        }
        // Queued work may still hold references, so it runs before the expiry checks.
        sim.runUntilIdle();
        EXPECT_TRUE(weakLayer.expired());
        EXPECT_TRUE(weakManager.expired());
    }
}
