/*
 * Keeps the metadata controls of a binding filled from the cast receiver. Title, subtitle and
 * thumbnail views are handed to the cast library's media controller, which fills them itself while
 * a session runs; metadata views are instead served by their own formatter, called with a record
 * rebuilt from each media status. The list of records outlives a session: views are unbound from
 * the controller when one is about to end and bound again from the list when the next starts.
 */
#include "zel/controls/ZelPlayerControlBindingCastHandler.hpp"

#include "zel/controls/ZelChromeCastMetaData.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"

#include <algorithm>

namespace zel {

using platform::cast::ImageHints;
using platform::cast::ImagePickerImageType;
using platform::cast::MediaMetadata;

namespace {

const ImageHints thumbnailHints{ImagePickerImageType::custom, 0, 0};

} // namespace

ZelPlayerControlBindingCastHandler::ZelPlayerControlBindingCastHandler()
    : connection_(ZelChromeCastConnection::make()),
      chromeMediaController_(platform::cast::MediaController::create()) {}

// Delegates are set here and not in the constructor, because no shared pointer to the handler
// exists until construction is over.
std::shared_ptr<ZelPlayerControlBindingCastHandler> ZelPlayerControlBindingCastHandler::create() {
    auto handler = std::shared_ptr<ZelPlayerControlBindingCastHandler>(
        new ZelPlayerControlBindingCastHandler());
    handler->connection_->setDelegate(std::shared_ptr<ZelChromeCastConnectionDelegate>(handler));
    handler->chromeMediaController_->setDelegate(
        std::shared_ptr<platform::cast::MediaControllerDelegate>(handler));
    return handler;
}

// Needs a living shared owner for shared_from_this, so it can't be called from the constructor or
// destructor.
void ZelPlayerControlBindingCastHandler::reset() {
    controls_.clear();
    chromeMediaController_->unbindAllViews();
    chromeMediaController_->setDelegate(
        std::shared_ptr<platform::cast::MediaControllerDelegate>(shared_from_this()));
}

void ZelPlayerControlBindingCastHandler::record(ZelPlayerControlType type,
                                                const std::shared_ptr<platform::ui::View>& view) {
    if (!view)
        return;
    controls_.push_back({type, view, {}, std::nullopt});
    // A session that is already running won't announce its start again, so a view recorded now has
    // to be bound here. In any other state castSessionDidStart picks it up from the list.
    if (connection_->castState() == ZelCastState::connected)
        bindToMediaController(controls_.back());
}

void ZelPlayerControlBindingCastHandler::bindThumbNailImageView(
    const std::shared_ptr<platform::ui::ImageView>& imageView) {
    record(ZelPlayerControlType::THUMBNAIL_IMAGE_VIEW, imageView);
}

void ZelPlayerControlBindingCastHandler::bindTitleLabel(
    const std::shared_ptr<platform::ui::Label>& label) {
    record(ZelPlayerControlType::TITLE_LABEL, label);
}

void ZelPlayerControlBindingCastHandler::bindSubtitleLabel(
    const std::shared_ptr<platform::ui::Label>& label) {
    record(ZelPlayerControlType::SUBTITLE_LABEL, label);
}

void ZelPlayerControlBindingCastHandler::bindMetaDataView(
    const std::shared_ptr<platform::ui::View>& view, ZelMetaDataFormatter formatter) {
    if (!view)
        return;
    controls_.push_back({ZelPlayerControlType::METADATA_VIEW, view, formatter, std::nullopt});
    // Calls the parameter and not the stored copy: a formatter that binds or unbinds may move or
    // erase its own record, but the function being run stays alive.
    if (formatter)
        formatter(view, metaData_);
}

void ZelPlayerControlBindingCastHandler::unbind(
    const std::vector<std::shared_ptr<platform::ui::View>>& views) {
    // Erases every record of a listed view, so one that was recorded twice is gone after a single
    // call.
    std::erase_if(controls_, [&](const Record& r) {
        return std::find(views.begin(), views.end(), r.control) != views.end();
    });
    for (const auto& view : views)
        chromeMediaController_->unbindView(view.get());
}

void ZelPlayerControlBindingCastHandler::unbindAll() {
    controls_.clear();
    chromeMediaController_->unbindAllViews();
}

// The casts guard against a record whose view isn't of the class its type implies; such a record
// is skipped. Metadata views fall to the default, as their formatters serve them.
void ZelPlayerControlBindingCastHandler::bindToMediaController(const Record& record) {
    switch (record.type) {
    case ZelPlayerControlType::TITLE_LABEL:
        if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(record.control))
            chromeMediaController_->bindLabel(label, std::string(MediaMetadata::titleKey));
        break;
    case ZelPlayerControlType::SUBTITLE_LABEL:
        if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(record.control))
            chromeMediaController_->bindLabel(label, std::string(MediaMetadata::subtitleKey));
        break;
    case ZelPlayerControlType::THUMBNAIL_IMAGE_VIEW:
        if (auto image = std::dynamic_pointer_cast<platform::ui::ImageView>(record.control))
            chromeMediaController_->bindImageView(image, thumbnailHints);
        break;
    default:
        break;
    }
}

void ZelPlayerControlBindingCastHandler::castSessionDidStart(
    ZelChromeCastConnection&, const std::shared_ptr<platform::cast::CastSession>&) {
    for (const auto& record : controls_)
        bindToMediaController(record);
}

void ZelPlayerControlBindingCastHandler::castSessionWillEnd(
    ZelChromeCastConnection&, const std::shared_ptr<platform::cast::CastSession>&) {
    // The records stay in controls_, which is what lets the next session start bind the same views
    // again.
    chromeMediaController_->unbindAllViews();
}

void ZelPlayerControlBindingCastHandler::mediaControllerDidUpdateMediaStatus(
    platform::cast::MediaController&, const std::optional<platform::cast::MediaStatus>& status) {
    // Stays null if the status, its media information or the metadata is absent. The record is
    // rebuilt even then, so the formatters run for a status without metadata too.
    const MediaMetadata* metadata = nullptr;
    if (status && status->mediaInformation && status->mediaInformation->metadata)
        metadata = &*status->mediaInformation->metadata;
    metaData_ = metaDataFromChromeMetaData(metadata);
    // Formatters may bind or unbind: they are called for the records as they were.
    std::vector<Record> views;
    std::copy_if(controls_.begin(), controls_.end(), std::back_inserter(views),
                 [](const Record& r) { return r.type == ZelPlayerControlType::METADATA_VIEW; });
    // A formatter may release the handler's last other owner; this reference keeps metaData_ valid
    // until the loop ends. A view unbound by an earlier formatter is still called in this pass,
    // since the loop walks the copy.
    auto self = shared_from_this();
    for (const auto& record : views)
        if (record.customFormatter)
            record.customFormatter(record.control, metaData_);
}

} // namespace zel
