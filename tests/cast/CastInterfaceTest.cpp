// The cast library's interface pieces on the simulated library: the media controller's bound
// views, the device volume controller and the cast button.
#include "zel/platform/cast/CastButton.hpp"
#include "zel/platform/cast/DeviceVolumeController.hpp"
#include "zel/platform/cast/MediaController.hpp"
#include "zel/platform/cast/MultistateButton.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/Slider.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"
#include "zel/testing/platform/cast/SimCastLibrary.hpp"
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"

#include <gtest/gtest.h>

using namespace zel::platform;
using namespace zel::platform::cast;

namespace {

// Runs the media controller, the volume controller and the cast button against a simulated
// receiver and checks what their views show. The fixture installs a virtual run loop, an image
// loader and the cast library as process-wide shared objects, so its destructor has to clear them
// again. A test usually changes the receiver or a control, runs the loop until idle so that queued
// events arrive, and then reads the views. State that a joining sender should find is set on the
// receiver before connect().
class StatusRecorder : public MediaControllerDelegate {
public:
    int calls = 0;
    // Empty both before the first update and after an update without media; `calls` tells the two
    // apart.
    std::optional<MediaStatus> last;
    void mediaControllerDidUpdateMediaStatus(MediaController&,
                                             const std::optional<MediaStatus>& s) override {
        ++calls;
        last = s;
    }
};

// The session id is fixed at 1, so statuses sent one after another belong to the same media
// session. `image` has to be a URL that parses, since the result is dereferenced directly.
MediaStatus playing(const std::string& title, const std::string& image) {
    MediaMetadata metadata;
    metadata.setString(MediaMetadata::titleKey, title);
    metadata.addImage({*Url::parse(image), 0, 0});
    MediaInformation media;
    media.metadata = metadata;
    MediaStatus status;
    status.mediaSessionID = 1;
    status.playerState = MediaPlayerState::playing;
    status.mediaInformation = media;
    return status;
}

class CastInterfaceTest : public ::testing::Test {
protected:
    // The loop and image loader go in before the library and the context are set up. The last loop
    // run delivers the discovery events, so each test starts with one known device and no session.
    CastInterfaceTest() {
        RunLoop::setMain(loop);
        ui::ImageLoader::setShared(images);
        library = SimCastLibrary::install();
        CastContext::setSharedInstance({});
        context = CastContext::sharedInstance();
        context->discoveryManager().startDiscovery();
        receiver = library->addDevice("tv", "TV");
        loop->runUntilIdle();
    }
    // Members are destroyed after this body has run, so the loop and library still exist while the
    // shared pointers to them are cleared.
    ~CastInterfaceTest() override {
        CastLibrary::setShared(nullptr);
        ui::ImageLoader::setShared(nullptr);
        RunLoop::setMain(nullptr);
    }
    void connect() {
        context->sessionManager().startSession(receiver->device());
        loop->runUntilIdle();
    }

    std::shared_ptr<VirtualRunLoop> loop = VirtualRunLoop::create();
    std::shared_ptr<ui::ImmediateImageLoader> images = std::make_shared<ui::ImmediateImageLoader>();
    std::shared_ptr<SimCastLibrary> library;
    std::shared_ptr<CastContext> context;
    std::shared_ptr<SimReceiver> receiver;
};

} // namespace

TEST_F(CastInterfaceTest, MediaControllerShowsTheCurrentMediaInBoundViews) {
    auto controller = MediaController::create();
    auto delegate = std::make_shared<StatusRecorder>();
    controller->setDelegate(delegate);
    auto title = ui::Label::create();
    auto subtitle = ui::Label::create();
    auto image = ui::ImageView::create();
    controller->bindLabel(title, std::string(MediaMetadata::titleKey));
    controller->bindLabel(subtitle, std::string(MediaMetadata::subtitleKey));
    controller->bindImageView(image, {});
    EXPECT_FALSE(title->text()) << "nothing plays";

    receiver->status = playing("Final", "https://img.example.com/1.png");
    connect();
    EXPECT_EQ(title->text(), "Final") << "a sender joining running media";
    EXPECT_FALSE(subtitle->text());
    EXPECT_EQ(images->requests().back(), "https://img.example.com/1.png");
    // The count is taken after joining, so the repeated status can be shown to add no image
    // request. It is still reported to the delegate: one call for joining and one for the repeat
    // make the 2 below.
    const auto loads = images->requests().size();
    receiver->sendStatus(playing("Final", "https://img.example.com/1.png"));
    loop->runUntilIdle();
    EXPECT_EQ(images->requests().size(), loads) << "the same image is not fetched again";
    EXPECT_EQ(delegate->calls, 2);

    controller->unbindView(title.get());
    // Both statuses are queued before the loop runs, and neither swallows the other: the delegate
    // goes from 2 calls to 4. The title was unbound first, so it keeps "Final" and never shows
    // "Replay".
    receiver->sendStatus(playing("Replay", "https://img.example.com/2.png"));
    receiver->sendStatus(std::nullopt);
    loop->runUntilIdle();
    EXPECT_EQ(title->text(), "Final") << "unbound";
    EXPECT_EQ(images->requests().back(), "") << "no media, no image";
    EXPECT_EQ(delegate->calls, 4);
    EXPECT_FALSE(delegate->last);

    context->sessionManager().endSession();
    loop->runUntilIdle();
    receiver->sendStatus(playing("Later", "https://img.example.com/3.png"));
    loop->runUntilIdle();
    EXPECT_EQ(delegate->calls, 4) << "an ended session is no longer followed";
    controller->unbindAllViews();
    EXPECT_EQ(controller->boundViewCount(), 0u);
}

TEST_F(CastInterfaceTest, DeviceVolumeControllerFollowsAndSetsTheDeviceVolume) {
    auto controller = DeviceVolumeController::create();
    auto slider = ui::Slider::create();
    auto toggle = MultistateButton::create();
    controller->setVolumeSlider(slider);
    controller->setMuteToggleButton(toggle);
    EXPECT_FALSE(slider->isEnabled()) << "no session";

    receiver->deviceVolume = 0.4f;
    connect();
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_FLOAT_EQ(slider->value(), 0.4f);
    EXPECT_EQ(toggle->buttonState(), MultistateButton::muteOff);

    // Setting the value and sending the actions by hand plays the user's part. Mute was off, so
    // one touch turns it on, and both changes must reach the receiver once the loop has run.
    slider->setValue(0.7);
    slider->sendActions(ui::valueChanged);
    toggle->sendActions(ui::touchUpInside);
    loop->runUntilIdle();
    EXPECT_FLOAT_EQ(receiver->deviceVolume, 0.7f);
    EXPECT_TRUE(receiver->deviceMuted);
    EXPECT_EQ(toggle->buttonState(), MultistateButton::muteOn);

    // The opposite direction: the device changes by itself, and the slider and button follow
    // without any action being sent.
    receiver->setDeviceVolume(0.2f, false);
    loop->runUntilIdle();
    EXPECT_FLOAT_EQ(slider->value(), 0.2f);
    EXPECT_EQ(toggle->buttonState(), MultistateButton::muteOff);
}

TEST_F(CastInterfaceTest, CastButtonShowsTheImageOfTheCurrentState) {
    auto button = CastButton::create();
    auto idle = ui::Image::make({24, 24});
    auto active = ui::Image::make({24, 24});
    button->setImage(idle, CastState::notConnected);
    button->setImage(active, CastState::connected);
    // The fixture has already discovered a device, so the button starts at notConnected rather
    // than noDevicesAvailable.
    EXPECT_EQ(button->castState(), CastState::notConnected);
    EXPECT_EQ(button->currentImage(), idle);
    connect();
    EXPECT_EQ(button->castState(), CastState::connected);
    EXPECT_EQ(button->currentImage(), active);
    // No image was set for this state, so the button shows none instead of keeping the one for
    // connected.
    library->forceCastState(CastState::noDevicesAvailable);
    EXPECT_FALSE(button->currentImage());
}
