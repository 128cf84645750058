#pragma once

#include "zel/platform/rx/PublishSubject.hpp"
#include "zel/platform/ui/View.hpp"

#include <cstdint>
#include <functional>

namespace zel::platform::ui {

/// State flags; the raw values are the platform's.
enum ControlState : unsigned { controlNormal = 0, highlighted = 1, disabled = 2, selected = 4 };

/// Event flags; the raw values are the platform's.
enum ControlEvent : unsigned {
    touchDown = 1u << 0,
    touchDownRepeat = 1u << 1,
    touchDragInside = 1u << 2,
    touchDragOutside = 1u << 3,
    touchDragEnter = 1u << 4,
    touchDragExit = 1u << 5,
    touchUpInside = 1u << 6,
    touchUpOutside = 1u << 7,
    touchCancel = 1u << 8,
    valueChanged = 1u << 12,
    primaryActionTriggered = 1u << 13,
    allTouchEvents = 0x0FFFu,
    allEvents = 0xFFFFFFFFu
};

/// A view that turns touches into events and sends them to its targets and streams.
class Control : public View {
public:
    using Action = std::function<void(Control& sender, unsigned event)>;

    static std::shared_ptr<Control> create(const Rect& frame = {}) {
        return View::make<Control>(frame);
    }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    unsigned state() const;
    bool isTracking() const { return tracking_; }

    /// The action runs while `target` lives (an empty pointer ties it to nothing).
    std::uint64_t addTarget(std::weak_ptr<void> target, Action action, unsigned events);
    std::uint64_t addAction(Action action, unsigned events) {
        return addTarget({}, std::move(action), events);
    }
    /// Removes `target`'s actions for `events`; a null target removes every action for them.
    void removeTarget(const std::shared_ptr<void>& target, unsigned events);
    void removeAction(std::uint64_t id);
    /// Runs the actions registered for any of `events` and emits them on the stream.
    virtual void sendActions(unsigned events);
    /// The events of this control that match `mask`.
    rx::Observable<unsigned> controlEvents(unsigned mask) const;

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;

    std::string typeName() const override { return "Control"; }

protected:
    friend class View;
    explicit Control(const Rect& frame) : View(frame) {}
    virtual bool beginTracking(const Touch&) { return true; }
    virtual bool continueTracking(const Touch&) { return true; }
    virtual void endTracking(const Touch*) {}
    virtual void cancelTracking() {}
    /// Called when enabled, highlighted or selected changes.
    virtual void stateDidChange() {}
    bool isTouchInside(const Touch& touch) const;

private:
    struct Target {
        std::uint64_t id;
        std::weak_ptr<void> target;
        bool tied;
        Action action;
        unsigned events;
    };
    bool enabled_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
    bool tracking_ = false;
    bool inside_ = false;
    std::vector<Target> targets_;
    std::uint64_t nextId_ = 1;
    rx::PublishSubject<unsigned> events_;
};

} // namespace zel::platform::ui
