/*
 * Shows the time left until a target date as four numbers with captions below them. create builds
 * the view and then its constraints; after that, setTargetDate drives every update. It stores the
 * date, takes the difference to the current time, splits it into days, hours, minutes and seconds,
 * and writes both the stored components and the label texts.
 */
#include "zel/layers/CountdownView.hpp"

#include "zel/ZelFonts.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/StackView.hpp"

#include <cstdio>

namespace zel {

using namespace platform::ui;

namespace {

constexpr double headerHeight = 16;

// The platform clock is read as seconds in floating point and cast to the system clock's tick, so
// that it can be subtracted from the target date.
std::chrono::system_clock::time_point now() {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(platform::currentTimeSeconds())));
}

// Pads to at least two characters but never cuts: 7 gives "07", 123 gives "123" and -5 gives "-5".
// The buffer holds any 64-bit value, at most 20 characters with the sign, plus the terminator.
std::string twoDigits(std::int64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
    return buffer;
}

} // namespace

CountdownView::CountdownView(const Rect& frame)
    : View(frame), daysHeaderLabel_(Label::create()), hoursHeaderLabel_(Label::create()),
      minutesHeaderLabel_(Label::create()), secondsHeaderLabel_(Label::create()),
      daysLabel_(Label::create()), hoursLabel_(Label::create()), minutesLabel_(Label::create()),
      secondsLabel_(Label::create()), timerStackView_(StackView::create()) {
    // Captions become direct subviews of this view, while the values go into the stack; only the
    // constraints line them up.
    setupHeaderViewLabel(*daysHeaderLabel_, "DAYS");
    setupHeaderViewLabel(*hoursHeaderLabel_, "HRS");
    setupHeaderViewLabel(*minutesHeaderLabel_, "MIN");
    setupHeaderViewLabel(*secondsHeaderLabel_, "SEC");

    const std::shared_ptr<Label> values[] = {daysLabel_, hoursLabel_, minutesLabel_, secondsLabel_};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        setupDateComponentLabel(*values[i]);
        // A separator goes before each value except the first, so the stack holds seven views:
        // four values and three colons.
        if (i > 0) {
            auto separator = Label::create();
            separator->setText(" : ");
            setupDateComponentLabel(*separator);
            timerStackView_->addArrangedSubview(separator);
        }
        timerStackView_->addArrangedSubview(values[i]);
    }
    timerStackView_->setAxis(LayoutAxis::horizontal);
    timerStackView_->setDistribution(StackDistribution::equalSpacing);
    timerStackView_->setSpacing(8);
    addSubview(timerStackView_);
}

std::shared_ptr<CountdownView> CountdownView::create(const Rect& frame) {
    // Constraints wait until a shared_ptr owns the view, because anchors hold views weakly.
    auto view = View::make<CountdownView>(frame);
    view->setupTimerConstraints();
    return view;
}

void CountdownView::setupHeaderViewLabel(Label& label, const char* text) {
    label.setText(text);
    label.setTextColor(Color::whiteColor());
    label.setFont(getRoboto("RobotoCondensed-Bold", 14));
    label.setTextAlignment(TextAlignment::center);
    addSubview(label.shared());
}

void CountdownView::setupDateComponentLabel(Label& label) {
    label.setTextColor(Color::whiteColor());
    label.setFont(getRoboto("RobotoCondensed-Regular", 24));
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumScaleFactor(0.75);
    label.setTextAlignment(TextAlignment::center);
}

// Vertically, the stack runs from the top of the view to the top of the days caption, and that
// caption sits on the bottom edge with a height of 16. A view 60 high therefore leaves 44 for the
// numbers.
void CountdownView::setupTimerConstraints() {
    std::vector<LayoutConstraintPtr> constraints;
    const std::pair<Label*, Label*> pairs[] = {{daysHeaderLabel_.get(), daysLabel_.get()},
                                               {hoursHeaderLabel_.get(), hoursLabel_.get()},
                                               {minutesHeaderLabel_.get(), minutesLabel_.get()},
                                               {secondsHeaderLabel_.get(), secondsLabel_.get()}};
    for (auto [header, value] : pairs) {
        header->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Each caption follows the centre and width of its own number, so it stays aligned
        // wherever the stack places that number.
        constraints.push_back(header->centerXAnchor().constraintEqualTo(value->centerXAnchor()));
        constraints.push_back(header->widthAnchor().constraintEqualTo(value->widthAnchor()));
        // The days caption is the reference for the row: the other three copy its bottom edge and
        // height, so a change to headerHeight moves all four.
        if (header == daysHeaderLabel_.get()) {
            constraints.push_back(header->bottomAnchor().constraintEqualTo(bottomAnchor()));
            constraints.push_back(header->heightAnchor().constraintEqualToConstant(headerHeight));
        } else {
            constraints.push_back(
                header->bottomAnchor().constraintEqualTo(daysHeaderLabel_->bottomAnchor()));
            constraints.push_back(
                header->heightAnchor().constraintEqualTo(daysHeaderLabel_->heightAnchor()));
        }
    }
    timerStackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    constraints.push_back(timerStackView_->leadingAnchor().constraintEqualTo(leadingAnchor()));
    constraints.push_back(timerStackView_->trailingAnchor().constraintEqualTo(trailingAnchor()));
    constraints.push_back(timerStackView_->topAnchor().constraintEqualTo(topAnchor()));
    constraints.push_back(
        timerStackView_->bottomAnchor().constraintEqualTo(daysHeaderLabel_->topAnchor()));
    LayoutConstraint::activate(constraints);
}

// Recomputes even when the date is the same as before; this is how the display advances as time
// passes.
void CountdownView::setTargetDate(std::optional<std::chrono::system_clock::time_point> date) {
    targetDate_ = date;
    composeDateComponentLabels();
}

void CountdownView::composeDateComponentLabels() {
    const auto from = now();
    // Without a target the difference is zero: the labels show "00" and timerComponents holds
    // zeros, not nullopt.
    const auto to = targetDate_.value_or(from);
    // Whole seconds, cut toward zero, as a calendar difference is: a past target counts
    // negative in every component that is not zero.
    const auto total = std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
    // Each remainder drops the larger units before the division. For 93784 seconds: 1 day, 7384 /
    // 3600 = 2 hours, 184 / 60 = 3 minutes and 4 seconds. For -90 seconds the parts are 0, 0, -1
    // and -30, shown as "00", "00", "-1" and "-30".
    Components components;
    components.day = total / 86400;
    components.hour = total % 86400 / 3600;
    components.minute = total % 3600 / 60;
    components.second = total % 60;
    timerComponents_ = components;

    daysLabel_->setText(twoDigits(components.day));
    hoursLabel_->setText(twoDigits(components.hour));
    minutesLabel_->setText(twoDigits(components.minute));
    secondsLabel_->setText(twoDigits(components.second));
}

} // namespace zel
