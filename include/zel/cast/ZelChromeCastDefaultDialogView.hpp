#pragma once

#include "zel/cast/ZelChromeCastDialogView.hpp"
#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/CollectionView.hpp"
#include "zel/platform/ui/Label.hpp"

#include <memory>
#include <vector>

namespace zel {

/// The built-in in-player cast dialog: on a dark veil, the devices found under an "available
/// devices" title while disconnected, a title alone while connecting or disconnecting (or when
/// no device is available), and the connected device's name with a stop-casting button.
/// It brings itself up to date at every layout pass and at each session start and end.
class ZelChromeCastDefaultDialogView : public platform::ui::View,
                                       public ZelChromeCastDialogView,
                                       public platform::ui::CollectionViewDataSource,
                                       public platform::ui::CollectionViewDelegate {
public:
    static constexpr const char* kDeviceCell = "kDeviceCell";

    static std::shared_ptr<ZelChromeCastDefaultDialogView>
    create(const platform::ui::Rect& frame = {});

    // ZelPlayerLayer
    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return playerSizeClass_; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> sizeClass) override {
        playerSizeClass_ = std::move(sizeClass);
    }
    /// Clears `dismiss` without calling it.
    void reset() override { dismiss_ = nullptr; }

    // ZelChromeCastDialogView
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
    DismissAction dismiss() const override { return dismiss_; }
    void setDismiss(DismissAction dismiss) override { dismiss_ = std::move(dismiss); }

    void reloadView() override;
    void reloadDevices() override;

    void layoutSubviews() override;
    std::string typeName() const override { return "ZelChromeCastDefaultDialogView"; }

    // The collection view's data source and delegate. The devices of the list are read from
    // the listener once, when the list counts its rows, and every row shows and picks one of
    // those, whatever discovery has changed since.
    std::size_t numberOfItems(platform::ui::CollectionView& view) override;
    platform::ui::CollectionViewCellPtr cellForItem(platform::ui::CollectionView& view,
                                                    std::size_t item) override;
    void didSelectItem(platform::ui::CollectionView& view, std::size_t item) override;

    virtual void setupCloseButton();
    virtual void setupTitleLabel();
    virtual void setupEndStreamButton();
    /// The stop-casting button: ends the cast session (the receiver keeps running), then
    /// closes the dialog.
    virtual void endStream();
    /// The close button: closes the dialog.
    virtual void close();

protected:
    // The parts, for subclasses.
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::Button>& endStreamButton() const {
        return endStreamButton_;
    }
    const std::shared_ptr<platform::ui::CollectionView>& deviceCollectionView() const {
        return deviceCollectionView_;
    }

    friend class platform::ui::View;
    explicit ZelChromeCastDefaultDialogView(const platform::ui::Rect& frame);

private:
    void setUp();
    void setupConstraints();
    void updateTitleLabel();
    /// Calls `dismiss` once with this view, then forgets it.
    void callDismiss();
    bool showsDeviceList() const;

    std::shared_ptr<ZelSizeClass> playerSizeClass_;
    std::shared_ptr<ZelChromeCastConnection> connection_;
    std::shared_ptr<ZelChromeCastDeviceListener> deviceListener_;
    DismissAction dismiss_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Button> endStreamButton_;
    std::shared_ptr<platform::ui::CollectionView> deviceCollectionView_;
    std::vector<std::shared_ptr<const platform::cast::Device>> listedDevices_;
};

} // namespace zel
