// A cast button bound as a control shows its dialog as the player's cast dialog layer.
#include "CastTestSupport.hpp"
#include "zel/cast/ZelCastButton.hpp"
#include "zel/cast/ZelChromeCastDefaultDialogView.hpp"
#include "zel/controls/ZelControlBindingPlayerAccess.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/layers/ZelLayerManager.hpp"

using namespace zel;
using namespace zel::platform::ui;
using zel::test::CastTest;

namespace {

// The smallest player a binding accepts here: it has no mode and nothing to release, and only its
// layer manager is real. This lets the tests see dialog layers without any playback.
class LayersOnlyPlayer : public ZelControlBindingPlayerAccess {
public:
    std::shared_ptr<ZelPlayerMode> mode() const override { return nullptr; }
    void release() override {}
    std::shared_ptr<ZelLayerManager> layerManager() const override { return manager; }
    std::shared_ptr<ZelLayerManager> manager = ZelLayerManager::create();
};

// The base constructor and the member initializers run before this constructor's body, so casting
// is set up and both player and binding exist when they are joined.
class CastButtonBindingTest : public CastTest {
protected:
    CastButtonBindingTest() { binding->bindPlayer(player); }

    // The manager answers with an optional; no value is turned into an empty list, so tests can
    // compare one type whether or not a dialog is shown.
    std::vector<ViewPtr> dialogLayers() const {
        return player->manager->layers(ZelLayerType::chromeCastDialog)
            .value_or(std::vector<ViewPtr>{});
    }

    std::shared_ptr<LayersOnlyPlayer> player = std::make_shared<LayersOnlyPlayer>();
    std::shared_ptr<ZelPlayerControlBinding> binding = ZelPlayerControlBinding::create();
    std::shared_ptr<ZelCastButton> button = ZelCastButton::create({0, 0, 44, 44});
    std::shared_ptr<ZelChromeCastDefaultDialogView> dialog =
        ZelChromeCastDefaultDialogView::create({0, 0, 375, 211});
};

} // namespace

TEST_F(CastButtonBindingTest, BindingGivesTheDialogItsConnectionAndDeviceListener) {
    binding->bindChromeCastButton(button, dialog);
    ASSERT_TRUE(dialog->connection());
    // The dialog must be the delegate of both objects, or it would hear of neither the
    // connection's changes nor the devices.
    EXPECT_EQ(dialog->connection()->delegate(), dialog);
    ASSERT_TRUE(dialog->deviceListener());
    EXPECT_EQ(dialog->deviceListener()->delegate(), dialog);
    const auto& records = binding->binder()->controls();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, ZelPlayerControlType::CHROME_CAST_BUTTON);
    EXPECT_EQ(records[0].control, button);
    ASSERT_TRUE(records[0].disposables);
    // The one disposable is the tap subscription, which unbinding has to end.
    EXPECT_EQ(records[0].disposables->size(), 1u);
}

TEST_F(CastButtonBindingTest, ATapShowsTheDialogLayerAndItsDismissalTakesItAwayOnce) {
    binding->bindChromeCastButton(button, dialog);
    // Binding alone arms nothing: the dismissal action is set by a tap.
    EXPECT_FALSE(dialog->dismiss());
    // Fires the control event directly, so the button needs no window or layout.
    button->sendActions(touchUpInside);
    sim.advance(1.0);
    EXPECT_EQ(dialogLayers(), std::vector<ViewPtr>{dialog});
    EXPECT_TRUE(dialog->dismiss());

    // A second tap while shown arms the action again and inserts the same view again.
    button->sendActions(touchUpInside);
    sim.advance(1.0);
    // Comparing with a list of one shows that the repeated insert left no duplicate.
    EXPECT_EQ(dialogLayers(), std::vector<ViewPtr>{dialog});

    dialog->close();
    // Closing uses up the action at once, while the layer's removal is checked only after time has
    // passed.
    EXPECT_FALSE(dialog->dismiss());
    sim.advance(1.0);
    EXPECT_TRUE(dialogLayers().empty());
    EXPECT_FALSE(dialog->superview());
    // A second close finds no action and does nothing.
    dialog->close();
    sim.advance(1.0);
    EXPECT_TRUE(dialogLayers().empty());
}

// The first binding of a button wins, whether it is bound again with the same dialog or with
// another one.
TEST_F(CastButtonBindingTest, BindingTheButtonAgainChangesNothing) {
    binding->bindChromeCastButton(button, dialog);
    const auto connection = dialog->connection();
    const auto listener = dialog->deviceListener();
    auto other = ZelChromeCastDefaultDialogView::create();
    binding->bindChromeCastButton(button, dialog);
    binding->bindChromeCastButton(button, other);
    // Pointers are compared because a newly made connection would look just as valid while the
    // dialog had lost its old one.
    EXPECT_EQ(dialog->connection(), connection);
    EXPECT_EQ(dialog->deviceListener(), listener);
    // The second dialog gets no connection, so the repeated call leaves it untouched.
    EXPECT_FALSE(other->connection());
    EXPECT_EQ(binding->binder()->controls().size(), 1u);
    // One subscription: a tap shows the first dialog only.
    button->sendActions(touchUpInside);
    sim.advance(1.0);
    EXPECT_EQ(dialogLayers(), std::vector<ViewPtr>{dialog});
}

TEST_F(CastButtonBindingTest, WithoutAPlayerATapOnlyArmsTheDismissal) {
    // A separate binding that never gets bindPlayer; the fixture's own binding has a player but is
    // not given the button here.
    auto bare = ZelPlayerControlBinding::create();
    bare->bindChromeCastButton(button, dialog);
    button->sendActions(touchUpInside);
    sim.advance(1.0);
    EXPECT_TRUE(dialog->dismiss());
    EXPECT_FALSE(dialog->superview());
    dialog->close();
    EXPECT_FALSE(dialog->dismiss());
}

TEST_F(CastButtonBindingTest, UnbindingEndsTheTapsAndReleasesTheDialog) {
    binding->bindChromeCastButton(button, dialog);
    std::weak_ptr<ZelChromeCastDefaultDialogView> weak = dialog;
    // Drops the fixture's own reference, so from here the weak pointer shows only whether
    // something else keeps the dialog alive.
    dialog.reset();
    EXPECT_FALSE(weak.expired()) << "the tap subscription holds the dialog";
    binding->unbind(button);
    // Checked before the simulation runs, so the release must happen within unbind itself and not
    // in later queued work.
    EXPECT_TRUE(weak.expired());
    // The button outlives its binding and can still fire; with the subscription gone, the event
    // must not bring up a layer.
    button->sendActions(touchUpInside);
    sim.advance(1.0);
    EXPECT_TRUE(dialogLayers().empty());
}
