#pragma once

#include "zel/platform/ui/View.hpp"

#include <chrono>
#include <memory>
#include <optional>

namespace zel {

namespace platform::ui {
class Label;
class StackView;
} // namespace platform::ui

/// Days, hours, minutes and seconds left until a target date, each over its caption. It has no
/// timer: its owner sets the target again every second, and each assignment recomposes the
/// values from the loop's clock. It never hides itself.
class CountdownView : public platform::ui::View {
public:
    /// The difference last shown, by component; a negative difference has negative parts.
    struct Components {
        std::int64_t day = 0;
        std::int64_t hour = 0;
        std::int64_t minute = 0;
        std::int64_t second = 0;
    };

    static std::shared_ptr<CountdownView> create(const platform::ui::Rect& frame = {});

    const std::optional<std::chrono::system_clock::time_point>& targetDate() const {
        return targetDate_;
    }
    void setTargetDate(std::optional<std::chrono::system_clock::time_point> date);

    const std::optional<Components>& timerComponents() const { return timerComponents_; }

    const std::shared_ptr<platform::ui::Label>& daysLabel() const { return daysLabel_; }
    const std::shared_ptr<platform::ui::Label>& hoursLabel() const { return hoursLabel_; }
    const std::shared_ptr<platform::ui::Label>& minutesLabel() const { return minutesLabel_; }
    const std::shared_ptr<platform::ui::Label>& secondsLabel() const { return secondsLabel_; }
    const std::shared_ptr<platform::ui::Label>& daysHeaderLabel() const { return daysHeaderLabel_; }
    const std::shared_ptr<platform::ui::StackView>& timerStackView() const {
        return timerStackView_;
    }

    std::string typeName() const override { return "CountdownView"; }

protected:
    friend class platform::ui::View;
    explicit CountdownView(const platform::ui::Rect& frame);

private:
    void setupHeaderViewLabel(platform::ui::Label& label, const char* text);
    static void setupDateComponentLabel(platform::ui::Label& label);
    void setupTimerConstraints();
    void composeDateComponentLabels();

    std::shared_ptr<platform::ui::Label> daysHeaderLabel_;
    std::shared_ptr<platform::ui::Label> hoursHeaderLabel_;
    std::shared_ptr<platform::ui::Label> minutesHeaderLabel_;
    std::shared_ptr<platform::ui::Label> secondsHeaderLabel_;
    std::shared_ptr<platform::ui::Label> daysLabel_;
    std::shared_ptr<platform::ui::Label> hoursLabel_;
    std::shared_ptr<platform::ui::Label> minutesLabel_;
    std::shared_ptr<platform::ui::Label> secondsLabel_;
    std::optional<Components> timerComponents_;
    std::shared_ptr<platform::ui::StackView> timerStackView_;
    std::optional<std::chrono::system_clock::time_point> targetDate_;
};

} // namespace zel
