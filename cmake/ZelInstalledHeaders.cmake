# The headers a host compiles against, and only those: installed one by one (see ZelInstall.cmake).
# Everything under include/ is the component's interface and is installed whole; of the platform
# layer only the headers that interface, the examples and the README's embedding example need
# (each with what it includes) are installed. Headers of the library's own machinery (the
# constraint solver, thread hand-offs, cast frames and sockets, the VAST document, the ID3
# reader, the foundation utilities) stay in the build tree. A platform header is installed when
# its module's library is built. scripts/check-install compiles each installed header alone
# against the installed tree, which fails when this list misses one that another includes.
set(ZEL_INSTALLED_PLATFORM_HEADERS
    platform/av/gst/include/zel/platform/av/GstMediaBackend.hpp
    platform/av/include/zel/platform/av/MediaBackend.hpp
    platform/av/include/zel/platform/av/PlaybackWatchdog.hpp
    platform/cast/include/zel/platform/cast/CastButton.hpp
    platform/cast/include/zel/platform/cast/CastContext.hpp
    platform/cast/include/zel/platform/cast/CastRequest.hpp
    platform/cast/include/zel/platform/cast/CastTypes.hpp
    platform/cast/include/zel/platform/cast/Device.hpp
    platform/cast/include/zel/platform/cast/DiscoveryManager.hpp
    platform/cast/include/zel/platform/cast/MediaInformation.hpp
    platform/cast/include/zel/platform/cast/MediaMetadata.hpp
    platform/cast/include/zel/platform/cast/RemoteMediaClient.hpp
    platform/cast/include/zel/platform/cast/Session.hpp
    platform/cast/include/zel/platform/cast/SessionManager.hpp
    platform/cast/include/zel/platform/cast/WeakListeners.hpp
    platform/cast/sender/include/zel/platform/cast/sender/CastSenderLibrary.hpp
    platform/foundation/include/zel/platform/GLibRunLoop.hpp
    platform/foundation/include/zel/platform/Log.hpp
    platform/foundation/include/zel/platform/RunLoop.hpp
    platform/foundation/include/zel/platform/Url.hpp
    platform/foundation/include/zel/platform/Uuid.hpp
    platform/foundation/include/zel/platform/rx/Disposable.hpp
    platform/foundation/include/zel/platform/rx/Observable.hpp
    platform/foundation/include/zel/platform/rx/PublishSubject.hpp
    platform/foundation/include/zel/platform/rx/Scheduler.hpp
    platform/foundation/include/zel/platform/rx/Single.hpp
    platform/foundation/include/zel/platform/rx/ValueRelay.hpp
    platform/ui/gtk/include/zel/platform/ui/gtk/PlayerWidget.hpp
    platform/ui/gtk/include/zel/platform/ui/gtk/PresentationCounts.hpp
    platform/ui/gtk/include/zel/platform/ui/gtk/WindowHost.hpp
    platform/ui/include/zel/platform/ui/Application.hpp
    platform/ui/include/zel/platform/ui/AttributedString.hpp
    platform/ui/include/zel/platform/ui/Bitmap.hpp
    platform/ui/include/zel/platform/ui/Button.hpp
    platform/ui/include/zel/platform/ui/CollectionView.hpp
    platform/ui/include/zel/platform/ui/CollectionViewCell.hpp
    platform/ui/include/zel/platform/ui/CollectionViewFlowLayout.hpp
    platform/ui/include/zel/platform/ui/Color.hpp
    platform/ui/include/zel/platform/ui/Control.hpp
    platform/ui/include/zel/platform/ui/Font.hpp
    platform/ui/include/zel/platform/ui/Geometry.hpp
    platform/ui/include/zel/platform/ui/Image.hpp
    platform/ui/include/zel/platform/ui/ImageView.hpp
    platform/ui/include/zel/platform/ui/Label.hpp
    platform/ui/include/zel/platform/ui/Layer.hpp
    platform/ui/include/zel/platform/ui/LayoutAnchor.hpp
    platform/ui/include/zel/platform/ui/LayoutConstraint.hpp
    platform/ui/include/zel/platform/ui/LayoutGuide.hpp
    platform/ui/include/zel/platform/ui/LayoutItem.hpp
    platform/ui/include/zel/platform/ui/Orientation.hpp
    platform/ui/include/zel/platform/ui/Renderer.hpp
    platform/ui/include/zel/platform/ui/Screen.hpp
    platform/ui/include/zel/platform/ui/Slider.hpp
    platform/ui/include/zel/platform/ui/StackView.hpp
    platform/ui/include/zel/platform/ui/SystemVolumeView.hpp
    platform/ui/include/zel/platform/ui/Touch.hpp
    platform/ui/include/zel/platform/ui/TraitCollection.hpp
    platform/ui/include/zel/platform/ui/TransitionCoordinator.hpp
    platform/ui/include/zel/platform/ui/View.hpp
    platform/ui/include/zel/platform/ui/ViewController.hpp
    platform/ui/include/zel/platform/ui/Window.hpp
)
