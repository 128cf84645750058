/*
 * Checks how a control layer is chosen for a theme number and how the overlay with a close button
 * reports its dismissal. The factory tests register small layer types that differ only in a
 * template number, and then ask for the dynamic type of what the factory returns. The overlay test
 * lays the view out, taps the button through simulated touches and counts the calls of the
 * dismissal handler.
 */
#include "zel/controls/ZelPlayerControlLayerOverlay.hpp"
#include "zel/controls/ZelPlayerControlOverlayFactory.hpp"
#include "zel/layers/ZelPlayerControlLayer.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/testing/SimPlatform.hpp"
#include "zel/testing/platform/ui/TouchSimulator.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform::ui;

namespace {

/// A control layer that remembers its kind and the binding it was made with.
template <int Kind> class KindLayer : public ZelPlayerControlLayer {
public:
    // Has the form the factory's add() relies on: a static create() that takes the binding. The
    // binding is stored so a test can check that it was passed on unchanged.
    static std::shared_ptr<KindLayer> create(std::shared_ptr<ZelPlayerControlBinding> binding) {
        auto layer = std::make_shared<KindLayer>();
        layer->binding = std::move(binding);
        return layer;
    }
    // This override and those below return null or do nothing, because the factory tests look only
    // at the type of a layer and its binding.
    std::shared_ptr<View> layerView() override { return nullptr; }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return nullptr; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass>) override {}
    void reset() override {}
    std::shared_ptr<ZelControlLayerPlayerAccess> relatedPlayer() const override { return nullptr; }
    void setRelatedPlayer(std::shared_ptr<ZelControlLayerPlayerAccess>) override {}
    std::shared_ptr<ZelPlayerConfig> playerConfig() const override { return nullptr; }
    void setPlayerConfig(std::shared_ptr<ZelPlayerConfig>) override {}

    static constexpr int kind = Kind;
    std::shared_ptr<ZelPlayerControlBinding> binding;
};

using Default = KindLayer<0>;
using First = KindLayer<1>;
using Second = KindLayer<2>;

// Each Kind is a separate class unrelated to the others, so the cast succeeds for exactly one of
// them. A null layer gives false.
template <class T> bool is(const std::shared_ptr<ZelPlayerControlLayer>& layer) {
    return std::dynamic_pointer_cast<T>(layer) != nullptr;
}

} // namespace

TEST(ZelPlayerControlOverlayFactoryTest, UnregisteredThemesGetTheFallbackLayer) {
    ZelPlayerControlOverlayFactory factory(
        [](auto binding) { return Default::create(std::move(binding)); });
    // Only the address matters here, to recognise the binding later. The object behind it is an
    // int, so nothing may call into it, and the deleter casts back so that delete matches the new.
    auto binding = std::shared_ptr<ZelPlayerControlBinding>(
        reinterpret_cast<ZelPlayerControlBinding*>(new int(7)),
        [](auto* p) { delete reinterpret_cast<int*>(p); });
    for (std::int64_t theme : {0, 1, 2, 42})
        EXPECT_TRUE(is<Default>(factory.createPlayerControlOverlay(theme, binding))) << theme;

    // Registering theme 2 must not affect theme 0, which still gets the fallback.
    factory.add<First>(2);
    EXPECT_TRUE(is<First>(factory.createPlayerControlOverlay(2, binding)));
    EXPECT_TRUE(is<Default>(factory.createPlayerControlOverlay(0, binding)));
    // A second registration for the same number replaces the first instead of being refused.
    factory.add<Second>(2);
    auto made = factory.createPlayerControlOverlay(2, binding);
    ASSERT_TRUE(is<Second>(made));
    EXPECT_EQ(std::dynamic_pointer_cast<Second>(made)->binding, binding);
    factory.add<First>(0);
    EXPECT_TRUE(is<First>(factory.createPlayerControlOverlay(0, binding)));

    // With neither a registration nor a fallback the result is null, so a caller has to be ready
    // for that.
    EXPECT_FALSE(ZelPlayerControlOverlayFactory().createPlayerControlOverlay(0, binding));
}

TEST(ZelPlayerControlLayerOverlayTest, CloseButtonCallsOnDismissOnceThenResets) {
    zel::test::SimPlatform sim;
    auto overlay = ZelPlayerControlLayerOverlay::create({0, 0, 400, 300});
    // The insets are 20 at the top and 30 at the right.
    overlay->setSafeAreaInsets({20, 0, 0, 30});
    // The button has no meaningful frame until layout has run with the new insets.
    overlay->layoutIfNeeded();
    // From the right edge: 400 less the inset of 30, a margin of 8 and the width of 40 gives x =
    // 322. From the top, 20 plus 8 gives y = 28.
    EXPECT_EQ(overlay->closeButton()->frame(), Rect(400 - 30 - 8 - 40, 28, 40, 40));
    EXPECT_EQ(overlay->backgroundColor(), Color::black().withAlpha(0.5));
    EXPECT_EQ(overlay->layerView(), overlay);
    EXPECT_EQ(overlay->playerSizeClass()->smartType(), ZelSizeClass::SmartType::unknown);

    std::vector<ZelPlayerControlLayerOverlay*> dismissed;
    overlay->onDismiss = [&](ZelPlayerControlLayerOverlay& o) { dismissed.push_back(&o); };
    TouchSimulator touches(overlay);
    touches.tap(*overlay->closeButton());
    // The first tap has already cleared onDismiss, so this one must find no handler and do
    // nothing.
    touches.tap(*overlay->closeButton());
    EXPECT_EQ(dismissed, std::vector<ZelPlayerControlLayerOverlay*>{overlay.get()});
    EXPECT_FALSE(overlay->onDismiss);

    // Another control sending the same event is not the close button.
    overlay->onDismiss = [&](ZelPlayerControlLayerOverlay& o) { dismissed.push_back(&o); };
    auto other = Button::create();
    overlay->didClick(*other);
    EXPECT_EQ(dismissed.size(), 1u);
    // The handler is used up only by the close button; after a foreign click it stays set for the
    // real one.
    EXPECT_TRUE(overlay->onDismiss);
}
