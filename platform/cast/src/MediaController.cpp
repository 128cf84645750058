/*
 * Keeps bound labels and image views in step with the media of the current Cast session. Session
 * events choose the client to follow, and its status updates redraw each binding through show,
 * which reads the metadata afresh. Views, context and delegate are held weakly, so a binding can
 * outlive its view and is then skipped when drawing. The delegate hears of a status only after the
 * views have been updated.
 */
#include "zel/platform/cast/MediaController.hpp"

#include "zel/platform/cast/CastContext.hpp"
#include "zel/platform/ui/ImageLoader.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"

#include <algorithm>

namespace zel::platform::cast {

std::shared_ptr<MediaController> MediaController::create() {
    // Listeners are registered here rather than in the constructor because follow calls
    // shared_from_this, which needs a shared_ptr that already owns the object.
    auto controller = std::shared_ptr<MediaController>(new MediaController());
    if (auto context = CastContext::sharedInstance()) {
        controller->context_ = context;
        auto& manager = context->sessionManager();
        // The aliasing constructor gives a listener pointer that shares ownership with the
        // controller instead of starting a second owner.
        manager.addListener(std::shared_ptr<SessionManagerListener>(
            controller, static_cast<SessionManagerListener*>(controller.get())));
        // Picks up a session that is already running, so a controller created in mid-session need
        // not wait for the next start or resume.
        if (auto session = manager.currentCastSession())
            controller->follow(session);
    }
    return controller;
}

MediaController::~MediaController() {
    if (client_)
        client_->removeListener(this);
    if (auto context = context_.lock())
        context->sessionManager().removeListener(this);
}

void MediaController::bindLabel(const std::shared_ptr<ui::Label>& label, std::string metadataKey) {
    if (!label)
        return;
    // A view has at most one binding. Binding it again replaces the key or hints, and the new
    // entry starts with imageShown false, so an image is loaded afresh.
    unbindView(label.get());
    bindings_.push_back({label.get(), label, {}, std::move(metadataKey), {}, {}, false});
    show(bindings_.back());
}

void MediaController::bindImageView(const std::shared_ptr<ui::ImageView>& imageView,
                                    const ImageHints& hints) {
    if (!imageView)
        return;
    unbindView(imageView.get());
    bindings_.push_back({imageView.get(), {}, imageView, {}, hints, {}, false});
    show(bindings_.back());
}

void MediaController::unbindView(const ui::View* view) {
    // Matches by address alone, so it also drops an entry whose view has already been destroyed.
    std::erase_if(bindings_, [&](const Binding& b) { return b.raw == view; });
}

void MediaController::unbindAllViews() {
    bindings_.clear();
}

std::size_t MediaController::boundViewCount() const {
    return static_cast<std::size_t>(
        std::count_if(bindings_.begin(), bindings_.end(), [](const Binding& b) {
            return !b.label.expired() || !b.imageView.expired();
        }));
}

bool MediaController::isBound(const ui::View* view) const {
    return std::any_of(bindings_.begin(), bindings_.end(),
                       [&](const Binding& b) { return b.raw == view; });
}

std::optional<MediaStatus> MediaController::mediaStatus() const {
    return client_ ? client_->mediaStatus() : std::nullopt;
}

// Null if the client, status, media information or metadata is absent; show treats these cases
// alike.
const MediaMetadata* MediaController::currentMetadata() const {
    if (!client_)
        return nullptr;
    const auto& status = client_->mediaStatus();
    if (!status || !status->mediaInformation || !status->mediaInformation->metadata)
        return nullptr;
    return &*status->mediaInformation->metadata;
}

void MediaController::show(Binding& binding) {
    const auto* metadata = currentMetadata();
    if (auto label = binding.label.lock()) {
        // Missing metadata, an unknown key and a value that is not a string all pass an empty
        // optional.
        label->setText(metadata ? metadata->string(binding.key) : std::nullopt);
        return;
    }
    // A binding holds a label or an image view, not both. If its label has expired, this lock
    // fails too and nothing is drawn.
    auto imageView = binding.imageView.lock();
    if (!imageView)
        return;
    std::optional<WebImage> image;
    const auto context = context_.lock();
    // Without metadata, context or picker the image stays empty, which is handled like a picker
    // that chose none.
    if (metadata && context && context->imagePicker())
        image = context->imagePicker()->selectImage(binding.hints, *metadata);
    std::optional<std::string> url;
    if (image)
        url = image->url.absoluteString();
    // Statuses come often; the image is fetched again only when it changes.
    if (binding.imageShown && binding.shownImage == url)
        return;
    // Tells "nothing loaded yet" from "loaded with no image", as shownImage is empty in both. The
    // first draw without an image therefore still reaches the loader, and the second returns
    // early.
    binding.imageShown = true;
    binding.shownImage = url;
    ui::ImageLoader::shared()->load(imageView,
                                    image ? std::optional<Url>(image->url) : std::nullopt);
}

void MediaController::follow(const std::shared_ptr<CastSession>& session) {
    // Leaves the old client before taking the new one, so updates come from one client, and
    // following the same client twice does not register the controller twice.
    stopFollowing();
    client_ = session ? session->remoteMediaClient() : nullptr;
    if (client_)
        client_->addListener(std::shared_ptr<RemoteMediaClientListener>(
            shared_from_this(), static_cast<RemoteMediaClientListener*>(this)));
    // Runs even when there is no client, so bindings then lose the previous session's content.
    for (auto& binding : bindings_)
        show(binding);
}

// Only detaches from the client; bound views are not redrawn here.
void MediaController::stopFollowing() {
    if (client_)
        client_->removeListener(this);
    client_.reset();
}

void MediaController::sessionManagerDidStartCastSession(
    SessionManager&, const std::shared_ptr<CastSession>& session) {
    follow(session);
}

void MediaController::sessionManagerDidResumeCastSession(
    SessionManager&, const std::shared_ptr<CastSession>& session) {
    follow(session);
}

void MediaController::sessionManagerDidEndCastSession(SessionManager&,
                                                      const std::shared_ptr<CastSession>& session,
                                                      const std::optional<CastError>&) {
    // Compares clients so that a late end of an earlier session does not detach the controller
    // from the one it now follows.
    if (client_ && session && session->remoteMediaClient() == client_)
        stopFollowing();
}

void MediaController::sessionManagerDidSuspendCastSession(
    SessionManager&, const std::shared_ptr<CastSession>& session, SuspendReason) {
    if (client_ && session && session->remoteMediaClient() == client_)
        stopFollowing();
}

void MediaController::remoteMediaClientDidUpdateMediaStatus(
    RemoteMediaClient& client, const std::optional<MediaStatus>& status) {
    // Ignores an update from a client that has since been replaced or dropped.
    if (&client != client_.get())
        return;
    // Keeps the controller alive to the end of this call, even if the delegate releases the last
    // other reference to it.
    auto self = shared_from_this();
    for (auto& binding : bindings_)
        show(binding);
    if (auto delegate = delegate_.lock())
        delegate->mediaControllerDidUpdateMediaStatus(*this, status);
}

} // namespace zel::platform::cast
