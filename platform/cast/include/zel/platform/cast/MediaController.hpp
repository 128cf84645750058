#pragma once

#include "zel/platform/cast/ImagePicker.hpp"
#include "zel/platform/cast/MediaInformation.hpp"
#include "zel/platform/cast/RemoteMediaClient.hpp"
#include "zel/platform/cast/SessionManager.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::platform::ui {
class ImageView;
class Label;
class View;
} // namespace zel::platform::ui

namespace zel::platform::cast {

class CastContext;
class MediaController;

/// Held weakly by the media controller.
class MediaControllerDelegate {
public:
    virtual ~MediaControllerDelegate() = default;
    /// Every status of the current cast session's media, none included.
    virtual void mediaControllerDidUpdateMediaStatus(MediaController&,
                                                     const std::optional<MediaStatus>&) {}
};

/// Shows what the current cast session plays in bound views: a label shows the text under
/// its metadata key (nothing when the media has none), an image view the image the context's
/// picker chooses for its hints (filled through the image loader). It follows cast sessions
/// as they start, resume, suspend and end. Views are held weakly. Made after the shared
/// context is set up; without one it binds but never shows anything.
class MediaController : public std::enable_shared_from_this<MediaController>,
                        private SessionManagerListener,
                        private RemoteMediaClientListener {
public:
    static std::shared_ptr<MediaController> create();
    ~MediaController() override;

    std::shared_ptr<MediaControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MediaControllerDelegate>& delegate) {
        delegate_ = delegate;
    }

    /// A view bound again replaces its earlier binding.
    void bindLabel(const std::shared_ptr<ui::Label>& label, std::string metadataKey);
    void bindImageView(const std::shared_ptr<ui::ImageView>& imageView, const ImageHints& hints);
    /// Nothing for a view that is not bound.
    void unbindView(const ui::View* view);
    void unbindAllViews();
    std::size_t boundViewCount() const;
    bool isBound(const ui::View* view) const;

    /// The status of the media client followed now; none without one.
    std::optional<MediaStatus> mediaStatus() const;

private:
    MediaController() = default;
    struct Binding {
        const ui::View* raw;
        std::weak_ptr<ui::Label> label;
        std::weak_ptr<ui::ImageView> imageView;
        std::string key;
        ImageHints hints;
        std::optional<std::string> shownImage;
        bool imageShown = false;
    };

    void follow(const std::shared_ptr<CastSession>& session);
    void stopFollowing();
    void show(Binding& binding);
    const MediaMetadata* currentMetadata() const;

    void sessionManagerDidStartCastSession(SessionManager&,
                                           const std::shared_ptr<CastSession>&) override;
    void sessionManagerDidResumeCastSession(SessionManager&,
                                            const std::shared_ptr<CastSession>&) override;
    void sessionManagerDidEndCastSession(SessionManager&, const std::shared_ptr<CastSession>&,
                                         const std::optional<CastError>&) override;
    void sessionManagerDidSuspendCastSession(SessionManager&, const std::shared_ptr<CastSession>&,
                                             SuspendReason) override;
    void remoteMediaClientDidUpdateMediaStatus(RemoteMediaClient&,
                                               const std::optional<MediaStatus>&) override;

    std::weak_ptr<MediaControllerDelegate> delegate_;
    std::weak_ptr<CastContext> context_;
    std::shared_ptr<RemoteMediaClient> client_;
    std::vector<Binding> bindings_;
};

} // namespace zel::platform::cast
