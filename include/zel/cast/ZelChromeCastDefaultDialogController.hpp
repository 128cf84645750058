#pragma once

#include "zel/cast/ZelChromeCastDialogController.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/CollectionView.hpp"
#include "zel/platform/ui/Label.hpp"

#include <memory>
#include <vector>

namespace zel {

class ZelChromeCastDialogViewControllerVideoElement;
class ZelChromeCastDialogViewControllerVolumeElement;

/// The built-in modal cast dialog: a white box over the dimmed screen that lists the devices
/// while disconnected, and while connected shows the device's name, what the receiver plays
/// with a play/pause toggle, the device volume and a stop-casting button. It closes by
/// dismissing itself: on a picked device the library accepts, a tap on the dimmed background,
/// the stop-casting button, and any size change of its view.
class ZelChromeCastDefaultDialogController : public ZelChromeCastDialogController,
                                             public platform::ui::CollectionViewDataSource,
                                             public platform::ui::CollectionViewDelegate {
public:
    static constexpr const char* kDeviceCell = "kDeviceCell";
    static constexpr const char* disconnectingText = "Verbindung wird beendet...";
    static constexpr const char* connectingText = "Verbindung wird hergestellt...";

    static std::shared_ptr<ZelChromeCastDefaultDialogController> create();
    ~ZelChromeCastDefaultDialogController() override;

    std::shared_ptr<ZelPlayerControlBinding> binding() const override { return binding_; }
    /// Also binds the now-casting element's play/pause toggle to it.
    void setBinding(std::shared_ptr<ZelPlayerControlBinding> binding) override;
    std::shared_ptr<ZelChromeCastConnection> connection() const override { return connection_; }
    void setConnection(std::shared_ptr<ZelChromeCastConnection> connection) override {
        connection_ = std::move(connection);
    }
    std::shared_ptr<ZelChromeCastDeviceListener> deviceListener() const override {
        return deviceListener_;
    }
    void setDeviceListener(std::shared_ptr<ZelChromeCastDeviceListener> listener) override {
        deviceListener_ = std::move(listener);
    }

    void reloadView() override;
    void reloadDevices() override;
    void reloadVideo() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The collection view's data source and delegate. The devices are read from the listener
    // once, when the list counts its rows; every row shows and picks one of those.
    std::size_t numberOfItems(platform::ui::CollectionView& view) override;
    platform::ui::CollectionViewCellPtr cellForItem(platform::ui::CollectionView& view,
                                                    std::size_t item) override;
    void didSelectItem(platform::ui::CollectionView& view, std::size_t item) override;

    /// Fades the dialog out over 0.33 s, dismisses it without a second animation, then ends
    /// the cast session (the receiver keeps running).
    virtual void endStream();
    /// Dismisses the dialog, animated.
    virtual void close();

protected:
    friend class platform::ui::ViewController;
    ZelChromeCastDefaultDialogController();
    virtual void setupView();
    void viewWillTransitionToSize(
        platform::ui::Size size,
        const std::shared_ptr<platform::ui::TransitionCoordinator>& coordinator) override;

private:
    void setUp();
    void setupConstraints();
    void updateTitleLabel();
    bool isConnected() const;
    bool showsDeviceList() const;

    std::shared_ptr<ZelPlayerControlBinding> binding_;
    std::shared_ptr<ZelChromeCastConnection> connection_;
    std::shared_ptr<ZelChromeCastDeviceListener> deviceListener_;
    const std::shared_ptr<platform::ui::View> backgroundView_;
    const std::shared_ptr<platform::ui::View> contentView_;
    const std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::CollectionView> deviceCollectionView_;
    const std::shared_ptr<ZelChromeCastDialogViewControllerVideoElement> videoElement_;
    const std::shared_ptr<ZelChromeCastDialogViewControllerVolumeElement> volumeElement_;
    const std::shared_ptr<platform::ui::Button> endStreamButton_;
    std::vector<std::shared_ptr<const platform::cast::Device>> listedDevices_;
};

} // namespace zel
