// The cast dialogs and the output-channel chooser as they are drawn, at 2x: the in-player
// dialog in each cast state, the modal dialog with and without media, the chooser's tiles.
#include "CastDialogTestSupport.hpp"
#include "CastTestSupport.hpp"
#include "GoldenImage.hpp"
#include "zel/cast/ZelChromeCastDefaultDialogController.hpp"
#include "zel/cast/ZelChromeCastDefaultDialogView.hpp"
#include "zel/controllayers/ZelPlayerControlLayerOverlayExternalPlaybackChannels.hpp"
#include "zel/platform/ui/Renderer.hpp"

using namespace zel;
using namespace zel::platform::ui;
using zel::test::CastTest;
using zel::test::matchesGolden;
using zel::test::ScriptedConnection;

namespace {

// Golden images have twice the view size in pixels: the 375 by 211 player gives 750 by 422.
constexpr double scale = 2;

// Builds a new view tree for each picture, so nothing carries over from one scene to the next
// except the simulated cast state.
class CastDialogRenderedScenesTest : public CastTest {
protected:
    CastDialogRenderedScenesTest() {
        sim.cast().addDevice("speaker", "Kitchen", platform::cast::DeviceType::speaker);
        // Lets the simulation handle the added speaker before a dialog reads the device list.
        sim.runUntilIdle();
    }
    /// A picture-like backdrop the size of an inline player, with `layer` over it.
    static std::shared_ptr<View> player(const ViewPtr& layer, Size size = {375, 211}) {
        auto root = View::create({{0, 0}, size});
        root->setBackgroundColor(Color::rgba(0.15, 0.35, 0.2));
        // The layer takes the full size of the backdrop before layout runs. The second pass
        // settles layout that views ask for during the first.
        layer->setFrame(root->bounds());
        root->addSubview(layer);
        root->layoutIfNeeded();
        root->layoutIfNeeded();
        return root;
    }
    Bitmap inPlayerDialog(std::optional<ZelCastState> state) {
        auto dialog = ZelChromeCastDefaultDialogView::create();
        dialog->setDeviceListener(ZelChromeCastDeviceListener::create());
        // An empty state leaves the dialog without a connection. Otherwise a scripted connection
        // supplies the state directly, with no cast session needed.
        if (state) {
            auto connection = std::make_shared<ScriptedConnection>();
            connection->state = *state;
            connection->name = "Living room";
            dialog->setConnection(connection);
        }
        auto root = player(dialog);
        // The rows are loaded once the dialog has its size, and then laid out again before
        // rendering.
        dialog->reloadDevices();
        root->layoutIfNeeded();
        return Renderer::render(*root, scale);
    }
    Bitmap modalDialog() {
        auto screen = View::create({0, 0, 375, 667});
        screen->setBackgroundColor(Color::rgba(0.15, 0.35, 0.2));
        auto dialog = ZelChromeCastDefaultDialogController::create();
        // Unlike the in-player scenes this uses a real connection, so the picture follows the
        // simulated session: a test calls connect() first to get the connected look.
        auto connection = ZelChromeCastConnection::make();
        connection->setDelegate(dialog);
        dialog->setConnection(connection);
        dialog->setDeviceListener(ZelChromeCastDeviceListener::create());
        auto view = dialog->view();
        view->setFrame(screen->bounds());
        screen->addSubview(view);
        // Called by hand because the view is added straight to the screen and no controller
        // presents it.
        dialog->viewWillAppear(false);
        screen->layoutIfNeeded();
        screen->layoutIfNeeded();
        return Renderer::render(*screen, scale);
    }
};

} // namespace

TEST_F(CastDialogRenderedScenesTest, InPlayerDialogInEachCastState) {
    // Expectations rather than assertions, so a mismatch in one state still lets the others be
    // compared.
    EXPECT_TRUE(
        matchesGolden(inPlayerDialog(ZelCastState::disconnected), "cast-dialog-view-devices"));
    EXPECT_TRUE(
        matchesGolden(inPlayerDialog(ZelCastState::connecting), "cast-dialog-view-connecting"));
    EXPECT_TRUE(
        matchesGolden(inPlayerDialog(ZelCastState::connected), "cast-dialog-view-connected"));
}

TEST_F(CastDialogRenderedScenesTest, ModalDialogListsTheDevices) {
    // No connect() comes before this, so the dialog is drawn without a session.
    EXPECT_TRUE(matchesGolden(modalDialog(), "cast-dialog-modal-devices"));
}

TEST_F(CastDialogRenderedScenesTest, ModalDialogConnectedWithAndWithoutMedia) {
    connect();
    // Taken before the receiver has sent its status, which makes this the connected scene without
    // media.
    EXPECT_TRUE(matchesGolden(modalDialog(), "cast-dialog-modal-no-media"));
    auto s = status(1);
    platform::cast::MediaInformation info;
    platform::cast::MediaMetadata metadata;
    // The title is the one piece of metadata set, so it is the text the media scene can show.
    metadata.setString(platform::cast::MediaMetadata::titleKey, "Derby: first half");
    info.metadata = metadata;
    s.mediaInformation = info;
    tv->sendStatus(s);
    // The status has to reach the sender before the second dialog is built from it.
    sim.runUntilIdle();
    EXPECT_TRUE(matchesGolden(modalDialog(), "cast-dialog-modal-media"));
}

TEST_F(CastDialogRenderedScenesTest, ChooserShowsBothTiles) {
    auto chooser =
        ZelPlayerControlLayerOverlayExternalPlaybackChannels::create(ZelPlayerModeState::inline_);
    // Reuses the inline player backdrop at its default size, matching the inline mode the chooser
    // was created with.
    auto root = player(chooser);
    EXPECT_TRUE(matchesGolden(Renderer::render(*root, scale), "output-channel-chooser"));
}
