// The in-player cast dialog: what it shows in each cast state, picking a device, stopping the
// cast, its one-shot dismissal and its device cells.
#include "zel/cast/ZelChromeCastDefaultDialogView.hpp"
#include "CastDialogTestSupport.hpp"
#include "CastTestSupport.hpp"
#include "zel/cast/ZelChromeCastDialogViewDeviceCell.hpp"
#include "zel/platform/ui/Device.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/testing/component/CastControllerParts.hpp"

using namespace zel;
using namespace zel::platform::ui;
using zel::test::CastTest;
using zel::test::ScriptedConnection;

namespace {

// Puts the in-player dialog on the simulated platform with two devices. This dialog leaves the
// screen by calling the dismiss action it was given, so the fixture supplies one that records its
// arguments.
class DialogViewTest : public CastTest {
protected:
    DialogViewTest() {
        sim.cast().addDevice("speaker", "Kitchen", platform::cast::DeviceType::speaker);
        sim.runUntilIdle();
        // The dialog uses this action up with the first dismissal. A test that expects another one
        // has to set it again, as the stop and close tests do.
        dialog->setDismiss([this](const ViewPtr& view, ZelLayerType type, bool animated) {
            dismissals.push_back({view, type, animated});
        });
    }
    // Keeps the arguments as they arrived, so a test can check which view and which layer were
    // asked to go.
    struct Dismissal {
        ViewPtr view;
        ZelLayerType type;
        bool animated;
    };
    // More than a query: counting also fixes which devices the rows stand for, and later picks go
    // by that list. Tests therefore call it before they pick a row.
    std::size_t rows() { return dialog->numberOfItems(*parts(*dialog).deviceCollectionView()); }

    std::shared_ptr<ZelChromeCastDefaultDialogView> dialog =
        ZelChromeCastDefaultDialogView::create({0, 0, 375, 211});
    std::shared_ptr<ScriptedConnection> connection = std::make_shared<ScriptedConnection>();
    std::vector<Dismissal> dismissals;
};

} // namespace

// Runs one dialog through the states, with the connected state once with and once without a device
// name. A missing name leaves the title empty but does not hide the stop button.
TEST_F(DialogViewTest, TitleListAndStopButtonByCastState) {
    struct Case {
        const char* name;
        std::optional<ZelCastState> state; // none: no connection
        std::optional<std::string> deviceName;
        std::string title;
        bool list;
        bool stop;
    };
    const std::vector<Case> cases{
        {"no connection", std::nullopt, std::nullopt, "Available devices", true, false},
        {"unavailable", ZelCastState::unaivalable, std::nullopt, "", false, false},
        {"disconnected", ZelCastState::disconnected, std::nullopt, "Available devices", true,
         false},
        {"disconnecting", ZelCastState::disconnecting, std::nullopt, "Disconnecting...", false,
         false},
        {"connecting", ZelCastState::connecting, std::nullopt, "Connecting...", false, false},
        {"connected", ZelCastState::connected, "Living room", "Living room", false, true},
        {"connected, no name", ZelCastState::connected, std::nullopt, "", false, true},
    };
    dialog->setDeviceListener(ZelChromeCastDeviceListener::create());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.state) {
            connection->state = *c.state;
            // Written in each case that has a connection, null included. Otherwise "connected, no
            // name" would inherit "Living room" from the row above it.
            connection->name = c.deviceName;
            dialog->setConnection(connection);
        } else {
            dialog->setConnection(nullptr);
        }
        dialog->reloadView();
        EXPECT_EQ(parts(*dialog).titleLabel()->text().value_or(""), c.title);
        EXPECT_EQ(!parts(*dialog).deviceCollectionView()->isHidden(), c.list);
        EXPECT_EQ(!parts(*dialog).endStreamButton()->isHidden(), c.stop);
        // The rows follow the visibility of the list: while connecting, for instance, the dialog
        // reports 0 rows although two devices are known.
        EXPECT_EQ(rows(), c.list ? 2u : 0u);
    }
}

// Covers the two ways the view refreshes without a call to reloadView: a layout pass and a session
// callback.
TEST_F(DialogViewTest, ALayoutPassAndASessionEventRefreshTheView) {
    connection->state = ZelCastState::connected;
    connection->name = "Living room";
    dialog->setConnection(connection);
    // Marks the view first, because layoutIfNeeded does its work only for a view that needs
    // layout.
    dialog->setNeedsLayout();
    dialog->layoutIfNeeded();
    EXPECT_EQ(parts(*dialog).titleLabel()->text().value_or(""), "Living room");
    // Changing the scripted state tells the dialog nothing. It is the callback below that makes it
    // read the state again, so the state has to be changed first.
    connection->state = ZelCastState::disconnected;
    dialog->sessionDidEnd(*connection, nullptr);
    EXPECT_EQ(parts(*dialog).titleLabel()->text().value_or(""), "Available devices");
}

// Two devices are discovered, yet without a listener the dialog knows none of them.
TEST_F(DialogViewTest, WithoutADeviceListenerTheListIsEmpty) {
    EXPECT_EQ(rows(), 0u);
    dialog->setConnection(connection);
    // Row 0 does not exist here. The pick must be ignored, not read past the end of an empty list.
    dialog->didSelectItem(*parts(*dialog).deviceCollectionView(), 0);
    EXPECT_TRUE(connection->connected.empty());
}

// The refused round has to come first: an accepted pick uses up the dismiss action, and the second
// round would then have nothing left to call.
TEST_F(DialogViewTest, PickingADeviceDismissesOnlyWhenTheLibraryAccepts) {
    for (bool accepts : {false, true}) {
        SCOPED_TRACE(accepts ? "accepted" : "refused");
        connection->accepts = accepts;
        connection->connected.clear();
        dialog->setConnection(connection);
        dialog->setDeviceListener(ZelChromeCastDeviceListener::create());
        ASSERT_EQ(rows(), 2u);
        dialog->didSelectItem(*parts(*dialog).deviceCollectionView(), 1);
        EXPECT_EQ(connection->connected, std::vector<std::string>{"speaker"});
        // The vector is not cleared between the rounds, so the refusal must leave it at 0 for the
        // acceptance to bring it to 1.
        EXPECT_EQ(dismissals.size(), accepts ? 1u : 0u);
        // After a refusal the action is still held for the next try; after an acceptance it is
        // gone.
        EXPECT_EQ(static_cast<bool>(dialog->dismiss()), !accepts);
    }
    EXPECT_EQ(dismissals.at(0).view, dialog);
    EXPECT_EQ(dismissals.at(0).type, ZelLayerType::chromeCastDialog);
    EXPECT_TRUE(dismissals.at(0).animated);
}

// A viewer may tap a row while devices come and go. The dialog therefore resolves a tap against
// the devices it last counted and not against the live list.
TEST_F(DialogViewTest, TheRowsKeepTheDevicesCountedEvenWhenDiscoveryChanges) {
    dialog->setConnection(connection);
    dialog->setDeviceListener(ZelChromeCastDeviceListener::create());
    ASSERT_EQ(rows(), 2u);
    // Leaves the speaker alone at index 0 of the live list. Row 1 would now be out of range there,
    // while the counted list still has the speaker in that place.
    sim.cast().removeDevice("tv");
    sim.runUntilIdle();
    // Row 1 still is the device it showed, and rows past the live list pick nothing.
    dialog->didSelectItem(*parts(*dialog).deviceCollectionView(), 1);
    dialog->didSelectItem(*parts(*dialog).deviceCollectionView(), 7);
    EXPECT_EQ(connection->connected, std::vector<std::string>{"speaker"});
}

// The order is the reverse of the modal dialog's: here the disconnect comes before the dismissal.
TEST_F(DialogViewTest, StopCastingEndsTheSessionThenDismisses) {
    dialog->endStream();
    EXPECT_EQ(dismissals.size(), 1u) << "without a connection it still dismisses";
    dialog->setConnection(connection);
    // The call above used up the fixture's action, so a new one is set. Its check runs at the
    // moment of dismissal, when the disconnect must already be counted.
    dialog->setDismiss([this](const ViewPtr& v, ZelLayerType t, bool a) {
        EXPECT_EQ(connection->disconnects, 1) << "the session ends first";
        dismissals.push_back({v, t, a});
    });
    dialog->endStream();
    EXPECT_EQ(connection->disconnects, 1);
    EXPECT_EQ(dismissals.size(), 2u);
}

// The second close finds no action left and does nothing, so the count stays at one. After that a
// fresh action is set to show that reset drops it without running it.
TEST_F(DialogViewTest, CloseDismissesOnceAndResetForgetsTheActionUnCalled) {
    dialog->close();
    dialog->close();
    EXPECT_EQ(dismissals.size(), 1u);
    dialog->setDismiss([this](const ViewPtr& v, ZelLayerType t, bool a) {
        dismissals.push_back({v, t, a});
    });
    dialog->reset();
    EXPECT_FALSE(dialog->dismiss());
    EXPECT_EQ(dismissals.size(), 1u);
}

TEST_F(DialogViewTest, DeviceCellsShowTheIconByTypeAndTheName) {
    dialog->setDeviceListener(ZelChromeCastDeviceListener::create());
    // Adds the two awkward inputs in one device: an empty name, and a type other than tv and
    // speaker.
    sim.cast().addDevice("nameless", "", platform::cast::DeviceType::speakerGroup);
    sim.runUntilIdle();
    auto& list = *parts(*dialog).deviceCollectionView();
    ASSERT_EQ(rows(), 3u);
    struct Row {
        std::string name;
        std::string icon;
    };
    // Listed in the order of discovery. The tv has an icon of its own, the speaker and the speaker
    // group share the generic one, and an empty name stays empty instead of getting a substitute.
    const std::vector<Row> expected{{"Living room", "icon_cast_tv"},
                                    {"Kitchen", "icon_cast_generic"},
                                    {"", "icon_cast_generic"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        // The cast gives null if the dialog returns another kind of cell, and the assertion after
        // it then ends the test before the cell is used.
        auto cell = std::dynamic_pointer_cast<ZelChromeCastDialogViewDeviceCell>(
            dialog->cellForItem(list, i));
        ASSERT_TRUE(cell);
        auto icon = cell->deviceIconView();
        auto name = cell->deviceNameLabel();
        ASSERT_TRUE(icon->image());
        EXPECT_EQ(icon->image()->name(), expected[i].icon);
        EXPECT_EQ(name->text().value_or(""), expected[i].name);
    }
}

// On a tablet the list has a fixed height of 200. On a phone it reaches down to 50 points above
// the bottom edge, so a view 432 high puts the end of the list at 382.
TEST_F(DialogViewTest, TheListIsTwoHundredPointsHighOnATablet) {
    for (auto idiom : {UserInterfaceIdiom::pad, UserInterfaceIdiom::phone}) {
        platform::ui::Device::current().setUserInterfaceIdiom(idiom);
        // A view of its own, made after the idiom is set; the fixture's dialog was built before
        // that.
        auto view = ZelChromeCastDefaultDialogView::create({0, 0, 768, 432});
        view->layoutIfNeeded();
        const auto list = parts(*view).deviceCollectionView()->frame();
        if (idiom == UserInterfaceIdiom::pad)
            EXPECT_DOUBLE_EQ(list.height(), 200);
        else
            EXPECT_DOUBLE_EQ(list.maxY(), 432 - 50);
    }
    // The idiom belongs to the process-wide device object, so the phone setting is put back for
    // the tests that follow.
    platform::ui::Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::phone);
}
