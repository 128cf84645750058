/*
 * Keeps a control's enabled, highlighted and selected flags, turns touches into control events,
 * and delivers those to registered actions and to an observable stream. The touch handlers form a
 * small state machine: tracking_ is set when beginTracking agrees and cleared on end, cancel or
 * refusal, and inside_ remembers the last position to detect crossings. They all report through
 * sendActions.
 */
#include "zel/platform/ui/Control.hpp"

#include <algorithm>

namespace zel::platform::ui {

namespace {
// Compares ownership rather than addresses, so it also works on expired pointers, and two empty
// ones count as equal.
bool sameOwner(const std::weak_ptr<void>& a, const std::weak_ptr<void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}
} // namespace

void Control::setEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    // Written directly instead of through setHighlighted, so the change is announced once.
    if (!enabled)
        highlighted_ = false;
    noteAppearanceChange();
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    noteAppearanceChange();
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    noteAppearanceChange();
    stateDidChange();
}

unsigned Control::state() const {
    unsigned s = controlNormal;
    if (highlighted_)
        s |= highlighted;
    if (!enabled_)
        s |= disabled;
    if (selected_)
        s |= selected;
    return s;
}

std::uint64_t Control::addTarget(std::weak_ptr<void> target, Action action, unsigned events) {
    // An empty target means the action has no owner and stays until removed. The flag is needed
    // because expired() is true for an empty pointer as well as for a dead owner.
    bool tied = !sameOwner(target, std::weak_ptr<void>{});
    auto id = nextId_++;
    targets_.push_back({id, std::move(target), tied, std::move(action), events});
    return id;
}

// Clears the given event bits for one owner, or for all entries when target is null, and drops
// entries left with no events.
void Control::removeTarget(const std::shared_ptr<void>& target, unsigned events) {
    for (auto& t : targets_)
        if (!target || sameOwner(t.target, target))
            t.events &= ~events;
    std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

void Control::removeAction(std::uint64_t id) {
    std::erase_if(targets_, [id](const Target& t) { return t.id == id; });
}

void Control::sendActions(unsigned events) {
    // Holds a reference to the control, since an action may release the last other one.
    auto keep = shared();
    std::erase_if(targets_, [](const Target& t) { return t.tied && t.target.expired(); });
    // Iterating over a copy lets actions add or remove targets; such changes take effect from the
    // next send.
    auto targets = targets_;
    // Goes from the lowest bit up until the shift overflows to zero. An action registered for two
    // of the sent events runs once for each.
    for (unsigned bit = 1; bit != 0; bit <<= 1) {
        if (!(events & bit))
            continue;
        for (const auto& t : targets)
            if ((t.events & bit) && (!t.tied || !t.target.expired()))
                t.action(*this, bit);
        events_.onNext(bit);
    }
}

rx::Observable<unsigned> Control::controlEvents(unsigned mask) const {
    return events_.asObservable().filter([mask](const unsigned& e) { return (e & mask) != 0; });
}

bool Control::isTouchInside(const Touch& touch) const {
    return bounds().contains(touch.location(this));
}

void Control::touchesBegan(const TouchList& touches) {
    if (!enabled_ || touches.empty())
        return;
    if (!beginTracking(*touches.front()))
        return;
    tracking_ = true;
    inside_ = true;
    setHighlighted(true);
    sendActions(touches.front()->tapCount > 1 ? (touchDown | touchDownRepeat) : touchDown);
}

void Control::touchesMoved(const TouchList& touches) {
    if (!tracking_ || touches.empty())
        return;
    const Touch& touch = *touches.front();
    bool inside = isTouchInside(touch);
    unsigned events = inside ? touchDragInside : touchDragOutside;
    // Crossing the edge adds to the drag event: moving out sends touchDragOutside together with
    // touchDragExit.
    if (inside != inside_)
        events |= inside ? touchDragEnter : touchDragExit;
    inside_ = inside;
    setHighlighted(inside);
    if (!continueTracking(touch)) {
        // Once continueTracking refuses, this drag event is the last one sent; the later release
        // finds tracking_ false and is ignored.
        tracking_ = false;
        endTracking(&touch);
    }
    sendActions(events);
}

void Control::touchesEnded(const TouchList& touches) {
    if (!tracking_ || touches.empty())
        return;
    // State is settled before sendActions, so handlers see a control that is no longer tracked or
    // highlighted.
    tracking_ = false;
    const Touch& touch = *touches.front();
    bool inside = isTouchInside(touch);
    setHighlighted(false);
    endTracking(&touch);
    sendActions(inside ? touchUpInside | primaryActionTriggered : touchUpOutside);
}

void Control::touchesCancelled(const TouchList&) {
    if (!tracking_)
        return;
    tracking_ = false;
    setHighlighted(false);
    cancelTracking();
    sendActions(touchCancel);
}

} // namespace zel::platform::ui
