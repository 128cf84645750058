/*
 * Calls the factory methods of the layer delegate with its defaults and with one override. The
 * defaults must return the built-in classes, as new objects that carry no error or feature yet,
 * and overriding one method must leave the others as they were.
 */
#include "zel/ZelPlayerCustomLayerDelegate.hpp"

#include "zel/ZelError.hpp"
#include "zel/controls/ZelLoadingViewDefault.hpp"
#include "zel/features/ZelFeatureLayerDefault.hpp"
#include "zel/layers/ZelDefaultErrorLayer.hpp"
#include "zel/layers/ZelDefaultPreviewLayer.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

using namespace zel;

namespace {

/// Replaces only the loading layer, with none.
class WithoutLoading : public ZelPlayerCustomLayerDelegate {
public:
    // Null is a valid answer here and stands for no loading layer, where the base class would
    // return its built-in one.
    std::shared_ptr<ZelLoadingView> loadingLayer(ZelPlayer&) override { return nullptr; }
};

} // namespace

TEST(ZelPlayerCustomLayerDelegateTest, DefaultsAreNewBuiltInLayersAndOverridesReplaceOne) {
    zel::test::SimPlatform sim;
    // The defaults never touch their arguments; the player stands in as an unread reference
    // until players can be made in tests.
    alignas(std::max_align_t) static unsigned char storage[64];
    auto& player = *reinterpret_cast<ZelPlayer*>(storage);
    ZelPlayerCustomLayerDelegate defaults;

    auto errorLayer = defaults.errorLayer(player, error(ZelErrorType::configLoadError));
    ASSERT_NE(std::dynamic_pointer_cast<ZelDefaultErrorLayer>(errorLayer), nullptr);
    // The error passed in is not stored in the layer, so whoever asks for the layer has to set it
    // afterwards.
    EXPECT_FALSE(errorLayer->error().has_value());
    auto preview = defaults.previewOverlay(player, nullptr);
    ASSERT_NE(std::dynamic_pointer_cast<ZelDefaultPreviewLayer>(preview), nullptr);
    EXPECT_EQ(preview->config(), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ZelLoadingViewDefault>(defaults.loadingLayer(player)),
              nullptr);
    auto feature = defaults.featureAccessLayer(player, ZelFeatureType::dvr);
    ASSERT_NE(std::dynamic_pointer_cast<ZelFeatureLayerDefault>(feature), nullptr);
    // The same holds for the feature: the type passed in does not fill the layer.
    EXPECT_FALSE(feature->feature().has_value());
    // A second call must give a different object, so layers are not shared between calls.
    EXPECT_NE(defaults.errorLayer(player, error(ZelErrorType::configLoadError)), errorLayer);

    WithoutLoading host;
    EXPECT_EQ(host.loadingLayer(player), nullptr);
    // A method that the host leaves alone still gives the built-in layer.
    EXPECT_NE(std::dynamic_pointer_cast<ZelDefaultErrorLayer>(
                  host.errorLayer(player, error(ZelErrorType::configLoadError))),
              nullptr);
}
