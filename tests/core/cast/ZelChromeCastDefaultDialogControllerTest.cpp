// The modal cast dialog: what it shows in each cast state, picking a device, the stop-casting
// sequence, closing on a size change, its now-casting element and its binding.
#include "zel/cast/ZelChromeCastDefaultDialogController.hpp"
#include "CastDialogTestSupport.hpp"
#include "CastTestSupport.hpp"
#include "zel/cast/ZelChromeCastDialogViewControllerVideoElement.hpp"
#include "zel/cast/ZelChromeCastDialogViewControllerVolumeElement.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/platform/ui/ImageLoader.hpp"
#include "zel/testing/component/CastControllerParts.hpp"

using namespace zel;
using namespace zel::platform::ui;
using zel::test::CastTest;
using zel::test::ScriptedConnection;

namespace {

// Stands in for the shared image loader: it notes each requested address and fetches nothing. The
// completion is dropped uncalled, so a view that asks for a picture gets no answer in these tests.
class RecordingImageLoader : public ImageLoader {
public:
    void load(const std::shared_ptr<ImageView>&, const std::optional<platform::Url>& url,
              Completion) override {
        // A load without an address is kept as "none", so a test can tell "asked for no picture"
        // from "did not ask", which leaves the vector empty.
        urls.push_back(url ? url->absoluteString() : "none");
    }
    std::vector<std::string> urls;
};

// Puts a modal dialog on the simulated platform with two devices to choose from, and writes down
// each dismissal the dialog asks for. Nothing is presented on a screen; the tests read the
// requests.
class DialogControllerTest : public CastTest {
protected:
    DialogControllerTest() {
        // Second device beside the "tv" that the base fixture offers. The picking test relies on
        // the order: row 0 is the tv, row 1 the speaker.
        sim.cast().addDevice("speaker", "Kitchen", platform::cast::DeviceType::speaker);
        sim.runUntilIdle();
        dialog->view()->setFrame({0, 0, 375, 667});
        dialog->dismissCalls().subscribe([this](const DismissCall& call) {
            dismissals.push_back(call.animated);
            // Reading the counter inside the callback is what fixes the order of events: 0 here
            // means the dismissal was asked for before the connection was told to disconnect.
            disconnectsAtDismissal.push_back(connection->disconnects);
        });
    }
    // Asks the dialog directly, as the collection view would, so the count does not depend on a
    // layout pass.
    std::size_t rows() { return dialog->numberOfItems(*parts(*dialog).deviceCollectionView()); }
    // Builds a status that carries media information whether or not there is metadata. With
    // nullopt the receiver still has something loaded, which is a different case from having no
    // media.
    static platform::cast::MediaStatus playing(std::optional<platform::cast::MediaMetadata> m) {
        auto s = status(1);
        platform::cast::MediaInformation info;
        info.metadata = std::move(m);
        s.mediaInformation = info;
        return s;
    }

    // Member initialisers run before the constructor body, so the body can already use the dialog
    // and the connection declared below.
    std::shared_ptr<ZelChromeCastDefaultDialogController> dialog =
        ZelChromeCastDefaultDialogController::create();
    std::shared_ptr<ScriptedConnection> connection = std::make_shared<ScriptedConnection>();
    // The animated flag of each dismissal, in the order asked for.
    std::vector<bool> dismissals;
    // Runs parallel to dismissals: the same index belongs to the same call.
    std::vector<int> disconnectsAtDismissal;
};

} // namespace

// One dialog goes through the states in turn, so each case also proves that what the case before
// showed or hid is put right again. The video element, the volume element and the stop button
// appear together, only when connected.
TEST_F(DialogControllerTest, TitleAndVisibilityByCastState) {
    struct Case {
        const char* name;
        std::optional<ZelCastState> state; // none: no connection
        std::string title;
        // Stands for two checks: the list is visible, and it has rows.
        bool list;
        bool connectedViews;
    };
    const std::vector<Case> cases{
        {"no connection", std::nullopt, "Available devices", true, false},
        {"unavailable", ZelCastState::unaivalable, "", false, false},
        {"disconnected", ZelCastState::disconnected, "Available devices", true, false},
        {"disconnecting", ZelCastState::disconnecting, "Verbindung wird beendet...", false, false},
        {"connecting", ZelCastState::connecting, "Verbindung wird hergestellt...", false, false},
        {"connected", ZelCastState::connected, "Living room", false, true},
    };
    // The name is set for the whole table though only the connected case shows it. The other
    // titles thereby prove that a known device name does not slip in early.
    connection->name = "Living room";
    dialog->setDeviceListener(ZelChromeCastDeviceListener::create());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.state)
            connection->state = *c.state;
        // The state is written straight into the scripted connection and no session event
        // announces it, so the dialog is handed the connection and reloaded by hand.
        dialog->setConnection(c.state ? connection : nullptr);
        dialog->reloadView();
        // A label without text and one with an empty text count as the same here.
        EXPECT_EQ(parts(*dialog).titleLabel()->text().value_or(""), c.title);
        EXPECT_EQ(!parts(*dialog).deviceCollectionView()->isHidden(), c.list);
        EXPECT_EQ(!parts(*dialog).videoElement()->isHidden(), c.connectedViews);
        EXPECT_EQ(!parts(*dialog).volumeElement()->isHidden(), c.connectedViews);
        EXPECT_EQ(!parts(*dialog).endStreamButton()->isHidden(), c.connectedViews);
        // A hidden list is also an empty one: in the connected case the count is 0 although both
        // devices are still discovered.
        EXPECT_EQ(rows(), c.list ? 2u : 0u);
    }
}

// The dialog passes the picked device to the connection and lets the answer decide: a refusal
// keeps it open for another try, an acceptance dismisses it with animation.
TEST_F(DialogControllerTest, PickingADeviceDismissesOnlyWhenTheLibraryAccepts) {
    dialog->setConnection(connection);
    dialog->setDeviceListener(ZelChromeCastDeviceListener::create());
    // Stops the test here if a device is missing, since the picks below rely on rows 0 and 1.
    ASSERT_EQ(rows(), 2u);
    connection->accepts = false;
    dialog->didSelectItem(*parts(*dialog).deviceCollectionView(), 0);
    EXPECT_TRUE(dismissals.empty());
    connection->accepts = true;
    dialog->didSelectItem(*parts(*dialog).deviceCollectionView(), 1);
    // The list holds requests, not successes: the refused tv is in it as well as the accepted
    // speaker, while only the second pick led to a dismissal.
    EXPECT_EQ(connection->connected, (std::vector<std::string>{"tv", "speaker"}));
    EXPECT_EQ(dismissals, std::vector<bool>{true});
    // Without a device listener or a connection a pick does nothing.
    dialog->setConnection(nullptr);
    dialog->didSelectItem(*parts(*dialog).deviceCollectionView(), 0);
    // Still the two requests from before, so the pick without a connection did not reach the old
    // one.
    EXPECT_EQ(connection->connected.size(), 2u);
}

// Walks the stop sequence by simulated time. The fade comes first, then a dismissal without
// animation because the view is already transparent, and the disconnect comes last.
TEST_F(DialogControllerTest, StopCastingFadesOutThenDismissesThenDisconnects) {
    connection->state = ZelCastState::connected;
    dialog->setConnection(connection);
    dialog->endStream();
    // This stop at 0.2 seconds falls inside the fade and the next one, at 0.4 in total, after its
    // end. A fade of a different length must still finish between the two, or these steps have to
    // change.
    sim.advance(0.2);
    EXPECT_TRUE(dismissals.empty()) << "still fading";
    EXPECT_EQ(connection->disconnects, 0);
    sim.advance(0.2);
    EXPECT_DOUBLE_EQ(dialog->view()->alpha(), 0.0);
    EXPECT_EQ(dismissals, std::vector<bool>{false}) << "no second animation";
    EXPECT_EQ(disconnectsAtDismissal, std::vector<int>{0}) << "dismissed before the disconnect";
    EXPECT_EQ(connection->disconnects, 1);
}

// Each of the two calls reports its own animated dismissal, so this dialog does not go silent
// after the first request. The size change also has to cope with a null second argument.
TEST_F(DialogControllerTest, ASizeChangeAndABackgroundTapCloseTheDialog) {
    dialog->viewWillTransition({667, 375}, nullptr);
    dialog->close();
    EXPECT_EQ(dismissals, (std::vector<bool>{true, true}));
}

// The dialog passes its binding down to the now-casting element, which registers its play/pause
// toggle with the binder. Replacing the binding must take the toggle off the old binder, or two
// players would share one button.
TEST_F(DialogControllerTest, TheBindingBindsTheNowCastingToggleOnly) {
    auto first = ZelPlayerControlBinding::create();
    auto second = ZelPlayerControlBinding::create();
    const auto toggle = parts(*dialog).videoElement()->playPauseToggleButton();
    // The size check carries the "only": one more registered control, say from the volume element,
    // would make this false.
    auto boundTo = [&](const ZelPlayerControlBinding& b) {
        const auto& records = b.binder()->controls();
        return records.size() == 1 && records[0].control == toggle &&
               records[0].type == ZelPlayerControlType::PLAY_PAUSE_TOGGLE_BUTTON;
    };
    dialog->setBinding(first);
    EXPECT_TRUE(boundTo(*first));
    dialog->setBinding(second);
    EXPECT_TRUE(first->binder()->controls().empty());
    EXPECT_TRUE(boundTo(*second));
    dialog->setBinding(nullptr);
    EXPECT_TRUE(second->binder()->controls().empty());
    // Null has to travel down to the element too, not just stop at the dialog.
    EXPECT_FALSE(parts(*dialog).videoElement()->binding());
}

// Checks the element by reading the shared loader after each reload. A picture address with a
// scheme other than https in the table leads to a load without an address, not to a skipped load.
TEST_F(DialogControllerTest, NowCastingShowsTheReceiversMediaAndFetchesOnlyWebPictures) {
    auto loader = std::make_shared<RecordingImageLoader>();
    // The shared loader is process-wide, so it is taken out again in the last line of the test;
    // otherwise later tests would load their pictures into this recorder.
    ImageLoader::setShared(loader);
    const auto element = parts(*dialog).videoElement();

    // Connected, nothing loaded: the "no media" look.
    connect();
    element->reloadView();
    EXPECT_FALSE(element->noMediaSelectedLabel()->isHidden());
    EXPECT_TRUE(element->playPauseToggleButton()->isHidden());
    EXPECT_TRUE(element->titleBackground()->isHidden());
    EXPECT_EQ(element->noMediaSelectedLabel()->text().value_or(""), "No media selected");

    struct Case {
        const char* name;
        std::optional<std::string> image;
        std::optional<std::string> title;
        // What the recorder must have noted, "none" standing for a load without an address.
        std::string fetched;
    };
    const std::vector<Case> cases{
        {"no metadata", std::nullopt, std::nullopt, "none"},
        {"https picture", "https://img.example.com/a.jpg", "Match",
         "https://img.example.com/a.jpg"},
        {"file picture", "file:///etc/passwd", "Match", "none"},
        {"ftp picture", "ftp://img.example.com/a.jpg", "Match", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<platform::cast::MediaMetadata> metadata;
        // Metadata stays absent only if both title and image are missing, which is the "no
        // metadata" row.
        if (c.title || c.image) {
            metadata.emplace();
            if (c.title)
                metadata->setString(platform::cast::MediaMetadata::titleKey, *c.title);
            if (c.image)
                metadata->addImage({*platform::Url::parse(*c.image), 0, 0});
        }
        tv->sendStatus(playing(metadata));
        sim.runUntilIdle();
        // The arriving status may itself make the element load a picture. Clearing after the loop
        // has run leaves just the one explicit reload to be counted.
        loader->urls.clear();
        element->reloadView();
        // Compares the whole vector, so a second load in the same reload would fail as well as a
        // wrong address.
        EXPECT_EQ(loader->urls, std::vector<std::string>{c.fetched});
        EXPECT_EQ(element->titleLabel()->text().value_or(""), c.title.value_or(""));
        // Media without metadata still ends the "no media" look: the title is empty, yet the
        // toggle and the title background show.
        EXPECT_TRUE(element->noMediaSelectedLabel()->isHidden());
        EXPECT_FALSE(element->playPauseToggleButton()->isHidden());
        EXPECT_FALSE(element->titleBackground()->isHidden());
    }
    ImageLoader::setShared(nullptr);
}

// Compares pointers, so the controller must hold the very button and slider the viewer sees, not a
// second pair.
TEST_F(DialogControllerTest, TheVolumeElementHandsItsControlsToTheDeviceVolumeController) {
    const auto volume = parts(*dialog).volumeElement();
    EXPECT_EQ(volume->volumeController()->muteToggleButton(), volume->muteButton());
    EXPECT_EQ(volume->volumeController()->volumeSlider(), volume->volumeSlider());
    EXPECT_TRUE(volume->muteButton()->imageForState(platform::cast::MultistateButton::muteOn));
}
