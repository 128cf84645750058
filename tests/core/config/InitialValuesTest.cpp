/*
 * Checks the values that config, layer, control and session objects hold right after they are
 * made, before a caller sets anything. A single test walks a table that pairs a type name with a
 * closure; the closure builds its own object and asserts on its fields or getters. Some config
 * types are default-constructed on the stack, while the others come from a create or make factory.
 * The closures share no state with each other, and they run within the lifetime of one
 * SimPlatform.
 */
#include "zel/config/ZelAdvertisement.hpp"
#include "zel/config/ZelAdvertisementItem.hpp"
#include "zel/config/ZelDRM.hpp"
#include "zel/config/ZelEndscreen.hpp"
#include "zel/config/ZelStreamUrlProviderInput.hpp"
#include "zel/config/ZelWatermark.hpp"
#include "zel/controls/ZelLoadingViewDefault.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/layers/ZelAdLayer.hpp"
#include "zel/layers/ZelDefaultErrorLayer.hpp"
#include "zel/layers/ZelDefaultPreviewLayer.hpp"
#include "zel/layers/ZelPlayerLayerView.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/ui/Slider.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zel;

namespace {

// A null pointer counts as a failure, so a check through this helper proves both that the size
// class exists and that its width and height are 0. The null test has to come first: && stops
// there, and the size is not read through a null pointer.
bool isZero(const std::shared_ptr<ZelSizeClass>& sizeClass) {
    return sizeClass && sizeClass->size.width == 0 && sizeClass->size.height == 0;
}

} // namespace

// Every stored property of these types starts from the same value, whichever code makes them.
TEST(InitialValues, EveryTypeStartsFromItsListedValues) {
    // Declared ahead of the table, so it is still alive when the closures create their views and
    // layers and when their local handles go away.
    zel::test::SimPlatform sim;
    // The closures must return void, because a fatal assertion such as ASSERT_TRUE leaves its
    // function with a plain return. To cover another type, add an entry here; the loop below needs
    // no change.
    const std::vector<std::pair<std::string, std::function<void()>>> types{
        {"ZelAdvertisement",
         [] {
             const ZelAdvertisement a;
             EXPECT_FALSE(a.enabled);
             EXPECT_EQ(a.client, ZelAdvertisementClient::ima);
             EXPECT_FALSE(a.skipEnabled);
             // The start value is not 0, so code that takes 0 to mean "not set" would misjudge a
             // fresh object.
             EXPECT_EQ(a.skipTime, 2147483647);
             EXPECT_FALSE(a.pauseEnabled);
             EXPECT_TRUE(a.adItems.empty());
             EXPECT_TRUE(a.premiumAdItems.empty());
             EXPECT_FALSE(a.triggerUrlPath);
             EXPECT_TRUE(a.trigger.empty());
         }},
        {"ZelAdvertisementItem",
         [] {
             const ZelAdvertisementItem item;
             EXPECT_EQ(item.slotType, ZelAdSlotType::preroll);
             EXPECT_EQ(item.id, "");
             EXPECT_EQ(item.time, 0);
             EXPECT_FALSE(item.loop);
             EXPECT_FALSE(item.url);
         }},
        {"ZelDRM",
         [] {
             const ZelDRM drm;
             // Asks whether a value is present, not what it is: an enabled that held false would
             // fail here just as one that held true.
             EXPECT_FALSE(drm.enabled.has_value());
             EXPECT_FALSE(drm.provider);
             EXPECT_FALSE(drm.tokenUrl);
             EXPECT_FALSE(drm.licenseAcquisitionUrl);
             EXPECT_FALSE(drm.certificate);
             EXPECT_TRUE(drm.customData.empty());
         }},
        {"ZelStreamUrlProviderInput",
         [] {
             const ZelStreamUrlProviderInput input;
             EXPECT_EQ(input.providerClass, "Base");
             EXPECT_FALSE(input.data);
         }},
        {"ZelEndscreen",
         [] {
             // std::nullopt means no settings are supplied, so these are the fallback values. The
             // countdown is already 10.0 although both flags are off, so a non-zero countdown does
             // not mean that it is active.
             const auto endscreen = ZelEndscreen::create(std::nullopt);
             EXPECT_FALSE(endscreen->isEnabled);
             EXPECT_FALSE(endscreen->isCountdownEnabled);
             EXPECT_EQ(endscreen->countdown, 10.0);
             EXPECT_EQ(endscreen->template_, 1);
             EXPECT_FALSE(endscreen->related);
             EXPECT_FALSE(endscreen->delegate);
             EXPECT_FALSE(endscreen->onReplay);
         }},
        {"ZelWatermark",
         [] {
             const auto watermark = ZelWatermark::create(std::nullopt);
             EXPECT_FALSE(watermark->isEnabled);
             EXPECT_FALSE(watermark->path);
             EXPECT_EQ(watermark->position, ZelWatermark::Position::topRight);
         }},
        {"ZelPlayerLayerView",
         [] { EXPECT_FALSE(ZelPlayerLayerView::create()->isWaitingForPlayback()); }},
        {"ZelAdLayer", [] { EXPECT_TRUE(ZelAdLayer::create()->adContainer()); }},
        {"ZelDefaultPreviewLayer",
         [] {
             const auto layer = ZelDefaultPreviewLayer::create();
             // The size class object must exist before a real size is known, so early readers get
             // 0 by 0 and not a null pointer.
             EXPECT_TRUE(isZero(layer->playerSizeClass()));
             EXPECT_FALSE(layer->config());
             EXPECT_EQ(layer->titleAlignment(), ZelAlignment::top);
             EXPECT_FALSE(layer->isTitleHidden());
             EXPECT_TRUE(layer->imageView());
             EXPECT_TRUE(layer->titleLabel());
             EXPECT_TRUE(layer->transparentView());
             EXPECT_TRUE(layer->button());
             // The views exist from creation, but neither timer does, so code that stops a timer
             // has to cope with there being none.
             EXPECT_FALSE(layer->updateTimer());
             EXPECT_FALSE(layer->countdownTimer());
             EXPECT_TRUE(layer->countdownView());
         }},
        {"ZelDefaultErrorLayer",
         [] {
             const auto layer = ZelDefaultErrorLayer::create();
             EXPECT_TRUE(isZero(layer->playerSizeClass()));
             EXPECT_FALSE(layer->error());
             EXPECT_TRUE(layer->contentStackView());
             EXPECT_TRUE(layer->titleLabel());
             EXPECT_TRUE(layer->separatorView());
             EXPECT_TRUE(layer->descriptionLabel());
             EXPECT_TRUE(layer->technicalDescriptionLabel());
         }},
        {"ZelLoadingViewDefault",
         [] {
             const auto view = ZelLoadingViewDefault::create();
             // Fatal because the next line dereferences the view. It leaves only this closure, so
             // the loop still goes on to the remaining types.
             ASSERT_TRUE(view->indicatorView());
             EXPECT_EQ(view->indicatorView()->style(), platform::ui::ActivityIndicatorStyle::white);
             EXPECT_TRUE(isZero(view->playerSizeClass()));
             EXPECT_TRUE(view->hidesWhenStopped());
         }},
        {"ZelPlayerControlBinding",
         [] {
             const auto binding = ZelPlayerControlBinding::create();
             // The observers object is there from the start, while the other links checked here
             // stay empty until something sets them.
             EXPECT_TRUE(binding->observers());
             EXPECT_FALSE(binding->colors());
             EXPECT_FALSE(binding->player());
             EXPECT_FALSE(binding->config());
             EXPECT_FALSE(binding->playbackControlable());
             EXPECT_FALSE(binding->playbackSignals());
             EXPECT_FALSE(binding->playerControlsScheme());
         }},
        {"ZelChromeCastConnection",
         [] {
             const auto connection = ZelChromeCastConnection::make();
             EXPECT_FALSE(connection->delegate());
             EXPECT_FALSE(connection->currentSession());
         }},
    };
    for (const auto& [name, check] : types) {
        // Adds the type name to failures of this pass only. Several closures make the same isZero
        // check, and the name shows at once which type failed.
        SCOPED_TRACE(name);
        check();
    }
}
