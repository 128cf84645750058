/*
 * Keeps two orders in step: the registry, a map sorted by layer type, and the order of the content
 * view's subviews. An insertion first drops the view's old entry, then finds its place from the
 * registry, and is registered after that. A removal drops the entry at once, while an animated one
 * pulls the view out when its fade ends. Showing and hiding change visibility and leave the
 * registry alone. Size classes flow from the content view to the registered player layers, and
 * mode changes fade the ad containers. The manager has to be held by a shared_ptr, since its
 * callbacks take weak references to it.
 */
#include "zel/layers/ZelLayerManager.hpp"

#include "zel/ZelLogger.hpp"
#include "zel/layers/ZelAdLayer.hpp"
#include "zel/layers/ZelDismissLayer.hpp"
#include "zel/layers/ZelPlayerContentView.hpp"
#include "zel/layers/ZelPlayerControlLayer.hpp"
#include "zel/layers/ZelPlayerLayer.hpp"
#include "zel/layers/ZelPlayerLayerView.hpp"
#include "zel/platform/rx/Disposable.hpp"

#include <algorithm>

namespace zel {

using platform::ui::Color;
using platform::ui::LayoutConstraint;
using platform::ui::View;
using platform::ui::ViewPtr;

namespace {

// Gives null for a view that is not a player layer and also for an empty pointer, so callers test
// just the result.
ZelPlayerLayer* asPlayerLayer(const ViewPtr& view) {
    return dynamic_cast<ZelPlayerLayer*>(view.get());
}

} // namespace

ZelLayerManager::ZelLayerManager()
    : disposeBag_(std::make_unique<platform::rx::DisposeBag>()), playerView_(View::create()),
      contentView_(ZelPlayerContentView::create()), playerLayerView_(ZelPlayerLayerView::create()) {
}

// Built in two steps because the subscription calls shared_from_this, which throws until a
// shared_ptr owns the manager.
std::shared_ptr<ZelLayerManager> ZelLayerManager::create() {
    std::shared_ptr<ZelLayerManager> manager(new ZelLayerManager());
    manager->playerView_->setBackgroundColor(Color::black());
    manager->playerView_->addSubview(manager->contentView_);
    composeLayoutConstraintsFor(manager->contentView_, manager->playerView_);
    manager->playerLayerView_->videoGravity = ZelVideoGravity::resizeAspect;
    // Registered by hand, not through insert: addLayer places a view above one already in the
    // registry, and here there is none yet.
    manager->sublayer_[ZelLayerType::playerLayerView] = {manager->playerLayerView_};
    manager->contentView_->insertSubviewAt(manager->playerLayerView_, 0);
    manager->subscribeToSizeClassChange();
    composeLayoutConstraintsFor(manager->playerLayerView_, manager->contentView_);
    return manager;
}

ZelLayerManager::~ZelLayerManager() {
    ZelLogger::sharedInstance().log(ZelLogType::info, ZelOSLog::ZelPlayerLayerManagerLog(),
                                    "Release ZelLayerManager");
}

void ZelLayerManager::subscribeToSizeClassChange() {
    // The bag holding this subscription belongs to the manager, so a strong capture would keep the
    // manager alive through itself.
    std::weak_ptr<ZelLayerManager> weak = shared_from_this();
    disposeBag_->insert(contentView_->sizeClass().asObservable().subscribe(
        [weak](const std::shared_ptr<ZelSizeClass>& sizeClass) {
            // Holds the manager for the whole loop. The loop runs over a copy, and the check on
            // the registry skips layers that an earlier layer took out. A layer added meanwhile is
            // not in the copy but gets the current size class from addLayer.
            auto self = weak.lock();
            if (!self)
                return;
            // A layer may add or take away layers when its size class changes.
            for (const auto& view : self->registeredViews())
                if (auto* layer = asPlayerLayer(view); layer && self->isRegistered(view.get()))
                    layer->setPlayerSizeClass(sizeClass);
        }));
}

void ZelLayerManager::updateWithPlayer(std::shared_ptr<platform::av::MediaPlayer> player) {
    playerLayerView_->setPlayer(std::move(player));
}

// Swaps control layers by placing the new view first and pulling the old ones out afterwards. The
// new view is not faded.
void ZelLayerManager::updateWithOverlay(const std::shared_ptr<ZelPlayerControlLayer>& overlay) {
    auto view = overlay ? overlay->layerView() : nullptr;
    if (!view)
        return;
    const auto type = ZelLayerType::defaultControlLayer;
    // Cancels the end of a running fade, which would otherwise still count as this view's current
    // removal.
    fadingRemovals_.erase(view.get());
    // A copy, so it outlives the unregistering and the new list below. It may contain the new view
    // itself, hence the comparison in the loop.
    const auto previous = layers(type);
    // Taken out first: placed again, the layer lies above the one before it, not itself.
    unregister(view.get());
    addLayer(type, view);
    if (previous)
        for (const auto& old : *previous)
            if (old != view)
                old->removeFromSuperview();
    // Replaces the whole list, which is what drops the old views from the registry; addLayer only
    // places a view and does not register it.
    sublayer_[type] = {view};
    view->setUserInteractionEnabled(true);
    composeLayoutConstraintsFor(view, contentView_);
}

// Returns a copy, so callers can loop over it while the registry changes.
std::optional<std::vector<ViewPtr>> ZelLayerManager::layers(ZelLayerType type) const {
    auto found = sublayer_.find(type);
    if (found == sublayer_.end())
        return std::nullopt;
    return found->second;
}

// Works for new views and for registered ones, which move. Inserting A and then B under one type
// puts B above A; inserting A again gives B, A. A null view is ignored and its completion is not
// called.
void ZelLayerManager::insert(const ViewPtr& view, ZelLayerType type, std::optional<bool> animated,
                             Completion completion) {
    if (!view)
        return;
    fadingRemovals_.erase(view.get());
    unregister(view.get());
    // Comes before the registration: addLayer looks for the last registered view, and a view
    // already listed would be found as its own neighbour.
    addLayer(type, view);
    sublayer_[type].push_back(view);
    const bool animate = animated.value_or(false);
    // The full alpha also brings back a view that an earlier fade left transparent.
    view->setAlpha(animate ? 0 : 1);
    view->setUserInteractionEnabled(true);
    composeLayoutConstraintsFor(view, contentView_);
    if (animate)
        animateLayer(AnimationType::insert, view, fadeDuration, std::move(completion));
    else if (completion)
        completion();
}

// The entry goes first, so layers() stops listing the view while it still fades.
void ZelLayerManager::removeLayer(const ViewPtr& view, ZelLayerType type, bool animated,
                                  Completion completion) {
    auto found = sublayer_.find(type);
    if (found == sublayer_.end())
        return;
    auto& views = found->second;
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end())
        return;
    views.erase(it);
    // An empty list must not stay: showLayers and hideLayers call back() on what they find.
    if (views.empty())
        sublayer_.erase(found);
    if (animated) {
        fadeOutAndRemove(view, std::move(completion));
        return;
    }
    view->removeFromSuperview();
    if (completion)
        completion();
}

void ZelLayerManager::removeLayers(ZelLayerType type, bool animated) {
    auto found = sublayer_.find(type);
    if (found == sublayer_.end())
        return;
    auto views = std::move(found->second);
    // Unregistered before the fades start, because the end of a fade leaves a registered view in
    // place.
    sublayer_.erase(found);
    for (const auto& view : views) {
        if (animated)
            fadeOutAndRemove(view, {});
        else
            view->removeFromSuperview();
    }
}

// Fades a view that the caller has already unregistered, then pulls it out unless the removal has
// been overtaken. Each removal takes a new number. If a view is removed as 1, inserted, and
// removed again as 2, the end of fade 1 finds 2 in the map and does nothing; the end of fade 2
// pulls the view out.
void ZelLayerManager::fadeOutAndRemove(const ViewPtr& view, Completion completion) {
    const auto serial = ++removalSerial_;
    fadingRemovals_[view.get()] = serial;
    std::weak_ptr<ZelLayerManager> weak = shared_from_this();
    // The callback holds the view itself. That keeps its address, the key in the map, from being
    // reused by another view before the fade ends.
    animateLayer(AnimationType::remove, view, fadeDuration,
                 [weak, view, serial, completion = std::move(completion)] {
                     auto self = weak.lock();
                     if (self) {
                         auto pending = self->fadingRemovals_.find(view.get());
                         // Inserted again meanwhile: the view belongs to the stack again.
                         const bool current =
                             pending != self->fadingRemovals_.end() && pending->second == serial;
                         if (current) {
                             self->fadingRemovals_.erase(pending);
                             if (!self->isRegistered(view.get()))
                                 view->removeFromSuperview();
                         }
                     }
                     // Runs also when the removal was cancelled or the manager is gone, so a
                     // caller can't take it as proof that the view left the stack.
                     if (completion)
                         completion();
                 });
}

// The completion goes to the last view of the list, so it runs once for the whole type. With no
// views of that type it is not called.
void ZelLayerManager::showLayers(ZelLayerType type, bool animated, Completion completion) {
    auto views = layers(type);
    if (!views)
        return;
    for (const auto& view : *views)
        showLayer(view, animated, view == views->back() ? completion : Completion{});
}

void ZelLayerManager::hideLayers(ZelLayerType type, bool animated, Completion completion) {
    auto views = layers(type);
    if (!views)
        return;
    for (const auto& view : *views)
        hideLayer(view, animated, view == views->back() ? completion : Completion{});
}

// The view stays registered and in the content view, so showLayer can bring it back. An
// unregistered view is ignored, without a call to the completion.
void ZelLayerManager::hideLayer(const ViewPtr& view, bool animated, Completion completion) {
    if (!view || !isRegistered(view.get()))
        return;
    // Hidden is set at the end, since a view hidden at the start would have no visible fade.
    auto done = [view, completion = std::move(completion)] {
        view->setHidden(true);
        view->setAlpha(0);
        if (completion)
            completion();
    };
    if (animated)
        animateLayer(AnimationType::remove, view, fadeDuration, std::move(done));
    else
        done();
}

// Null and unregistered views are ignored, and their completion is not called.
void ZelLayerManager::showLayer(const ViewPtr& view, bool animated, Completion completion) {
    if (!view || !isRegistered(view.get()))
        return;
    auto done = [view, completion = std::move(completion)] {
        view->setHidden(false);
        view->setAlpha(1);
        if (completion)
            completion();
    };
    if (animated)
        animateLayer(AnimationType::insert, view, fadeDuration, std::move(done));
    else
        done();
}

// Fades just the container inside each ad layer; the layer's own alpha stays as it is. Insert runs
// from 0 to 1, remove from 1 to 0.
void ZelLayerManager::updateAdContainerVisibillity(AnimationType type) {
    auto found = sublayer_.find(ZelLayerType::ad);
    if (found == sublayer_.end())
        return;
    const double start = type == AnimationType::insert ? 0 : 1;
    const double end = 1 - start;
    for (const auto& view : found->second) {
        auto adLayer = std::dynamic_pointer_cast<ZelAdLayer>(view);
        if (!adLayer || !adLayer->adContainer())
            continue;
        auto container = adLayer->adContainer();
        container->setAlpha(start);
        View::animate(adContainerFadeDuration, [container, end] { container->setAlpha(end); });
    }
}

// Places a view without registering it. With views under raw values 1, 3 and 5, a new view of
// value 4 goes above the last view of 3, and a new view of 3 goes there too.
void ZelLayerManager::addLayer(ZelLayerType type, const ViewPtr& view) {
    // The topmost view of the highest type at or below `type` that has views.
    const ViewPtr* below = nullptr;
    // Stopping early relies on the map's key order matching the order of the raw values.
    for (const auto& [registered, views] : sublayer_) {
        if (rawValue(registered) > rawValue(type))
            break;
        if (!views.empty())
            below = &views.back();
    }
    if (!below)
        return;
    // Handed over before the view enters the tree, because the subscription reports later changes
    // only.
    if (auto* layer = asPlayerLayer(view))
        layer->setPlayerSizeClass(contentView_->sizeClass().value());
    contentView_->insertSubviewAbove(view, below->get());
}

// An empty `except` compares unequal to each type, so nothing is left out by default.
std::vector<ViewPtr> ZelLayerManager::registeredViews(std::optional<ZelLayerType> except) const {
    std::vector<ViewPtr> views;
    for (const auto& [type, registered] : sublayer_)
        if (type != except)
            views.insert(views.end(), registered.begin(), registered.end());
    return views;
}

bool ZelLayerManager::isRegistered(const View* view) const {
    for (const auto& [type, views] : sublayer_)
        for (const auto& registered : views)
            if (registered.get() == view)
                return true;
    return false;
}

// Touches the registry only; the view keeps its superview. Lists that become empty are erased to
// keep the registry free of them.
void ZelLayerManager::unregister(const View* view) {
    for (auto it = sublayer_.begin(); it != sublayer_.end();) {
        std::erase_if(it->second, [view](const ViewPtr& v) { return v.get() == view; });
        it = it->second.empty() ? sublayer_.erase(it) : std::next(it);
    }
}

void ZelLayerManager::reset() {
    // Every layer registered now is reset once, also when an earlier layer's reset took it
    // out of the stack: its own timers and subscriptions end either way.
    for (const auto& view : registeredViews(ZelLayerType::dismiss))
        if (auto* layer = asPlayerLayer(view))
            layer->reset();
    std::erase_if(sublayer_, [](const auto& entry) {
        return entry.first != ZelLayerType::playerLayerView && entry.first != ZelLayerType::dismiss;
    });
    // Goes by the subviews, not the registry, so views whose removal still fades are taken out
    // too. The copy keeps the loop valid while views leave.
    auto subviews = contentView_->subviews();
    for (const auto& view : subviews)
        if (view != playerLayerView_ && !std::dynamic_pointer_cast<ZelDismissLayer>(view))
            view->removeFromSuperview();
    // A fade that ends later finds no number here and just calls its completion.
    fadingRemovals_.clear();
    playerLayerView_->detachPlayer();
}

// The reset comes first, as it finds the layers through the registry that is cleared below.
void ZelLayerManager::release() {
    reset();
    for (auto subviews = contentView_->subviews(); const auto& view : subviews)
        view->removeFromSuperview();
    for (auto subviews = playerView_->subviews(); const auto& view : subviews)
        view->removeFromSuperview();
    // The dismiss layer's action holds its player: dropping the entries breaks that cycle.
    sublayer_.clear();
    disposeBag_.reset();
}

void ZelLayerManager::composeLayoutConstraintsFor(const ViewPtr& view,
                                                  const ViewPtr& referenceView) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({
        view->topAnchor().constraintEqualTo(referenceView->topAnchor()),
        view->leadingAnchor().constraintEqualTo(referenceView->leadingAnchor()),
        view->bottomAnchor().constraintEqualTo(referenceView->bottomAnchor()),
        view->trailingAnchor().constraintEqualTo(referenceView->trailingAnchor()),
    });
}

// Jumps to the start alpha whatever the view had, then fades to the opposite value. Registry and
// view tree are left to the completion, which runs whatever flag the animation reports.
void ZelLayerManager::animateLayer(AnimationType type, const ViewPtr& view, double duration,
                                   Completion completion) {
    const double start = type == AnimationType::insert ? 0 : 1;
    view->setAlpha(start);
    View::animate(
        duration, [view, end = 1 - start] { view->setAlpha(end); },
        [completion = std::move(completion)](bool) {
            if (completion)
                completion();
        });
}

void ZelLayerManager::didFinishPresenting(ZelPlayerMode&) {}

// The ad containers fade out before a mode change and back in after it, in both directions.
void ZelLayerManager::willChangeToFullscreen(ZelPlayerMode&) {
    updateAdContainerVisibillity(AnimationType::remove);
}

void ZelLayerManager::didChangeToFullscreen(ZelPlayerMode&) {
    updateAdContainerVisibillity(AnimationType::insert);
}

void ZelLayerManager::willChangeToInline(ZelPlayerMode&) {
    updateAdContainerVisibillity(AnimationType::remove);
}

void ZelLayerManager::didChangeToInline(ZelPlayerMode&) {
    updateAdContainerVisibillity(AnimationType::insert);
}

} // namespace zel
