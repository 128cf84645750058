#pragma once

#include "zel/config/MetaData.hpp"
#include "zel/controls/ZelPlayerControlBindingRecord.hpp"
#include "zel/platform/cast/MediaController.hpp"
#include "zel/session/ZelChromeCastConnection.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace zel::platform::ui {
class ImageView;
class Label;
class View;
} // namespace zel::platform::ui

namespace zel {

/// The part of a control binding that fills metadata controls from the receiver while a cast
/// session runs, for bindings without a configuration (the cast dialogs and widgets): title,
/// subtitle and thumbnail follow the cast media's metadata through the cast library's media
/// controller, and metadata views get the record rebuilt from every media status.
class ZelPlayerControlBindingCastHandler
    : public std::enable_shared_from_this<ZelPlayerControlBindingCastHandler>,
      public ZelChromeCastConnectionDelegate,
      public platform::cast::MediaControllerDelegate {
public:
    /// The controls it keeps are records of the binder's shape, without subscriptions.
    using Record = ZelPlayerControlBindingRecord;

    static std::shared_ptr<ZelPlayerControlBindingCastHandler> create();

    /// Forgets every control, unbinds every view from the media controller and becomes its
    /// delegate again.
    void reset();
    // Recorded, and bound at once while a receiver is connected (else at the next cast session
    // start). A view bound twice is recorded twice.
    void bindThumbNailImageView(const std::shared_ptr<platform::ui::ImageView>& imageView);
    void bindTitleLabel(const std::shared_ptr<platform::ui::Label>& label);
    void bindSubtitleLabel(const std::shared_ptr<platform::ui::Label>& label);
    /// Recorded; `formatter` runs at once with the current record and after every media status.
    void bindMetaDataView(const std::shared_ptr<platform::ui::View>& view,
                          ZelMetaDataFormatter formatter);
    /// Forgets these views and unbinds each from the media controller, recorded or not.
    void unbind(const std::vector<std::shared_ptr<platform::ui::View>>& views);
    /// Forgets every control and unbinds every view from the media controller.
    void unbindAll();

    const std::vector<Record>& controls() const { return controls_; }
    /// Rebuilt from every media status; every field none before the first.
    const ZelPlayerConfigMetaData& metaData() const { return metaData_; }
    const std::shared_ptr<ZelChromeCastConnection>& connection() const { return connection_; }
    const std::shared_ptr<platform::cast::MediaController>& chromeMediaController() const {
        return chromeMediaController_;
    }

private:
    ZelPlayerControlBindingCastHandler();
    void record(ZelPlayerControlType type, const std::shared_ptr<platform::ui::View>& view);
    void bindToMediaController(const Record& record);

    void castSessionDidStart(ZelChromeCastConnection&,
                             const std::shared_ptr<platform::cast::CastSession>&) override;
    void castSessionWillEnd(ZelChromeCastConnection&,
                            const std::shared_ptr<platform::cast::CastSession>&) override;
    void mediaControllerDidUpdateMediaStatus(
        platform::cast::MediaController&,
        const std::optional<platform::cast::MediaStatus>& status) override;

    std::vector<Record> controls_;
    const std::shared_ptr<ZelChromeCastConnection> connection_;
    const std::shared_ptr<platform::cast::MediaController> chromeMediaController_;
    ZelPlayerConfigMetaData metaData_;
};

} // namespace zel
