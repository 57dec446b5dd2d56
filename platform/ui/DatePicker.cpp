/*
 * Shows a date as three wheels (day, month, year), each with a target row and an eased run toward
 * it timed by Clock. Keys, the scroll wheel, taps and pans move a wheel's target through runTo.
 * commit then reads all three targets back into a date, keeps the day within the month, keeps the
 * time of day and calls the change callback. Day and month rows go round, 31 and 12 of them,
 * through wrap. A year row is the year itself, clamped to kFirstYear..kLastYear. The gesture
 * recognisers are wired on first arrival in a window and reach the picker through a weak pointer.
 */
#include "platform/ui/DatePicker.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Sender.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace platform {

namespace {

// How long a turn by keys, the wheel or a tap takes.
constexpr double kStepDuration = 0.25;
// A wheel let go runs on as far as its speed carries it in this time, then rests on the nearest row.
constexpr double kProjectionTime = 0.3;
// Bounds in seconds on the run of a flung wheel.
constexpr double kShortestRun = 0.15;
constexpr double kLongestRun = 1.5;
// The day wheel always has 31 rows. Rows past the month's end are still shown, and isRowAvailable
// tells them apart.
constexpr long kDayRows = 31;
constexpr long kMonthRows = 12;

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Stays within 0..count-1 for negative rows too. Example: wrap(-1, 12) is 11, where -1 % 12 alone
// gives -1.
long wrap(long row, long count) {
    return ((row % count) + count) % count;
}

std::tm localParts(const Date& date) {
    // Flooring, not truncating, keeps the local parts right for dates before 1970 as well.
    const auto seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// The same time of day on another day, in the device's time zone.
Date onDay(const Date& date, long year, long month, long day) {
    const double whole = std::floor(date.timeIntervalSince1970());
    std::tm local = localParts(date);
    local.tm_year = int(year - 1900);
    local.tm_mon = int(month - 1);
    local.tm_mday = int(day);
    // With -1, mktime decides daylight saving for the new day, so the wall-clock time is kept
    // across a change.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // The fraction of a second is set aside and added back, because mktime works in whole seconds.
    return Date(double(seconds) + (date.timeIntervalSince1970() - whole));
}

// The row of a wheel that goes round which shows the value and lies nearest to the row given.
double nearestRow(double near, long value, long count) {
    // Example: near 33.4, value 5, count 31: base 33 wraps to 2, delta is 3, result 36. With value
    // 30 the delta is 28, which is over 15 and becomes -3, so the result is 30 and the wheel goes
    // back rather than forward.
    const long base = std::lround(near);
    long delta = wrap(value - wrap(base, count), count);
    if (delta > count / 2)
        delta -= count;
    return double(base + delta);
}

} // namespace

DatePicker::DatePicker() {
    build();
}

DatePicker::DatePicker(const Rect& frame) : View(frame) {
    build();
}

DatePicker::~DatePicker() = default;

void DatePicker::build() {
    setBackgroundColor(Color::whiteColor());
    setClipsToBounds(true);
    m_date = Date::now();
    // Sets each wheel at rest on the row of the current date.
    placeWheelsAtDate();
}

void DatePicker::didMoveToWindow() {
    // m_wired stops a later move into another window from adding a second pair of recognisers.
    if (m_wired || !window())
        return;
    // Wired once the picker is reachable as a shared pointer; the recognisers hold it weakly.
    m_wired = true;
    std::weak_ptr<View> weak = weak_from_this();
    auto pan = std::make_shared<PanGestureRecognizer>();
    pan->addAction([weak](const Sender& sender) {
        // Only the weak pointer is captured, so the handlers do not keep the picker alive.
        if (auto self = std::static_pointer_cast<DatePicker>(weak.lock()))
            self->handlePan(sender);
    });
    addGestureRecognizer(pan);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addAction([weak](const Sender& sender) {
        if (auto self = std::static_pointer_cast<DatePicker>(weak.lock()))
            self->handleTap(sender);
    });
    addGestureRecognizer(tap);
}

std::string DatePicker::debugDescription() const {
    return DateFormatter("yyyy-MM-dd").stringFromDate(m_date);
}

void DatePicker::setDate(const Date& date) {
    // The wheels jump straight to the date with no run and no range check, and m_changed is not
    // called.
    m_date = date;
    placeWheelsAtDate();
    setNeedsDisplay();
}

void DatePicker::placeWheelsAtDate() {
    const std::tm parts = localParts(m_date);
    // Day and month go to the copy of their value nearest the current target, so a wheel does not
    // spin back over many turns. The year row is the year itself.
    const double rows[] = {nearestRow(wheel(DatePickerColumn::Day).target, parts.tm_mday - 1, kDayRows),
                           nearestRow(wheel(DatePickerColumn::Month).target, parts.tm_mon, kMonthRows),
                           double(parts.tm_year + 1900)};
    for (size_t i = 0; i < m_wheels.size(); ++i)
        m_wheels[i] = Wheel{rows[i], rows[i], 0.0, 0.0, false, 0.0};
}

void DatePicker::setFocusedColumn(DatePickerColumn column) {
    if (m_focused == column)
        return;
    m_focused = column;
    setNeedsDisplay();
}

double DatePicker::clampPosition(DatePickerColumn column, double position) const {
    if (column != DatePickerColumn::Year)
        return position;
    // Only the year wheel has ends. The day and month wheels wrap instead.
    return std::clamp(position, double(kFirstYear), double(kLastYear));
}

double DatePicker::presentationPosition(DatePickerColumn column) const {
    const Wheel& w = wheel(column);
    // A dragged wheel follows the finger exactly, and a wheel with no duration sits on its target.
    if (w.dragging || w.duration <= 0.0)
        return w.target;
    const double t = (Clock::current().now() - w.start) / w.duration;
    if (t >= 1.0)
        return w.target;
    // Slowing down all the way, as a wheel that runs out of speed.
    const double eased = 1.0 - std::pow(1.0 - std::max(0.0, t), 3.0);
    return w.from + (w.target - w.from) * eased;
}

bool DatePicker::isTurning() const {
    const double now = Clock::current().now();
    return std::any_of(m_wheels.begin(), m_wheels.end(), [now](const Wheel& w) {
        // True while any wheel is being dragged or is still inside its run time.
        return w.dragging || (w.duration > 0.0 && now < w.start + w.duration);
    });
}

void DatePicker::runTo(DatePickerColumn column, double row, double duration) {
    Wheel& w = wheel(column);
    // Starts from where the wheel is drawn now, so a new run that begins mid-run carries on
    // without a jump.
    const double from = presentationPosition(column);
    w.dragging = false;
    w.from = from;
    w.target = clampPosition(column, row);
    w.start = Clock::current().now();
    // A zero duration for a run that goes nowhere keeps isTurning from reporting it.
    w.duration = w.from == w.target ? 0.0 : duration;
    // The front end keeps frames coming while the wheel turns.
    setNeedsDisplay();
}

void DatePicker::commit() {
    // Uses targets, not drawn positions, so the date changes as soon as a run starts rather than
    // when it ends.
    const long year =
        std::lround(clampPosition(DatePickerColumn::Year, wheel(DatePickerColumn::Year).target));
    const long month = wrap(std::lround(wheel(DatePickerColumn::Month).target), kMonthRows) + 1;
    long day = wrap(std::lround(wheel(DatePickerColumn::Day).target), kDayRows) + 1;
    const long last = daysInMonth(year, month);
    // Example: the day wheel on 31 with April chosen gives 31 > 30, so the day becomes 30 and the
    // wheel runs to the nearest row showing 30.
    if (day > last) {
        day = last;
        const double row = nearestRow(wheel(DatePickerColumn::Day).target, last - 1, kDayRows);
        runTo(DatePickerColumn::Day, row, kStepDuration);
    }
    const Date date = onDay(m_date, year, month, day);
    // No callback when the date is unchanged, for example after a turn that lands on the same day.
    if (date == m_date)
        return;
    m_date = date;
    setNeedsDisplay();
    if (m_changed)
        m_changed(m_date);
}

void DatePicker::turnColumn(DatePickerColumn column, long rows) {
    if (rows == 0)
        return;
    // Turns that come quickly one after another add up.
    const double from = std::round(wheel(column).target);
    double row = from + double(rows);
    if (column == DatePickerColumn::Day) {
        // Steps count the month's days, so that the last day turns on to the first.
        const std::tm parts = localParts(m_date);
        const long last = daysInMonth(parts.tm_year + 1900, parts.tm_mon + 1);
        // Example: on 30 April, one row forward gives wrap(29 + 1, 30) = 0, which is day 1. From
        // row 29 the wheel runs to row 31, skipping the unavailable row showing 31.
        row = nearestRow(row, wrap(parts.tm_mday - 1 + rows, last), kDayRows);
    }
    runTo(column, row, kStepDuration);
    commit();
}

bool DatePicker::scrollWheel(Point windowPoint, double steps) {
    const auto column = columnAtPoint(convertPointFromView(windowPoint, nullptr));
    if (!column)
        return false;
    setFocusedColumn(*column);
    if (steps != 0.0) {
        // Any non-zero scroll turns at least one row, and positive steps turn back toward earlier
        // rows. Example: 2.6 steps turn three rows back.
        const long whole = std::max(1L, std::lround(std::abs(steps)));
        turnColumn(*column, steps > 0.0 ? -whole : whole);
    }
    return true;
}

bool DatePicker::pressKey(Key key) {
    // Columns are numbered 0 to 2. Left and Right stop at the ends, while Tab and BackTab wrap
    // round; BackTab adds 2, which steps back one modulo 3.
    const int focused = int(m_focused);
    switch (key) {
    case Key::Up:
        turnColumn(m_focused, -1);
        return true;
    case Key::Down:
        turnColumn(m_focused, 1);
        return true;
    case Key::Left:
        setFocusedColumn(DatePickerColumn(std::max(0, focused - 1)));
        return true;
    case Key::Right:
        setFocusedColumn(DatePickerColumn(std::min(2, focused + 1)));
        return true;
    case Key::Tab:
        setFocusedColumn(DatePickerColumn((focused + 1) % 3));
        return true;
    case Key::BackTab:
        setFocusedColumn(DatePickerColumn((focused + 2) % 3));
        return true;
    default:
        return false;
    }
}

void DatePicker::handlePan(const Sender& sender) {
    auto pan = senderAs<PanGestureRecognizer>(sender);
    if (!pan)
        return;
    // The picker is also the view in which the translation and velocity below are measured.
    auto self = shared_from_this();
    switch (pan->state()) {
    case GestureRecognizerState::Began: {
        // The column where the finger went down.
        const Point at = pan->locationInView(nullptr);
        const Point moved = pan->translationInView(nullptr);
        // Subtracting the translation from the current location gives the point where the pan
        // began, so the column chosen is the one first touched.
        m_panColumn = columnAtPoint(convertPointFromView({at.x - moved.x, at.y - moved.y}, nullptr));
        if (!m_panColumn)
            return;
        setFocusedColumn(*m_panColumn);
        Wheel& w = wheel(*m_panColumn);
        // Catches a running wheel where it is drawn, so grabbing a spinning wheel stops it in
        // place.
        w.dragFrom = presentationPosition(*m_panColumn);
        w.target = w.dragFrom;
        w.dragging = true;
        w.duration = 0.0;
        // Falls through so the first movement is applied at once.
        [[fallthrough]];
    }
    case GestureRecognizerState::Changed: {
        if (!m_panColumn)
            return;
        Wheel& w = wheel(*m_panColumn);
        // The rows follow the finger: a drag down brings earlier rows to the band.
        w.target = clampPosition(*m_panColumn, w.dragFrom - pan->translationInView(self).y / kRowHeight);
        setNeedsDisplay();
        return;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled: {
        if (!m_panColumn)
            return;
        const DatePickerColumn column = *m_panColumn;
        m_panColumn.reset();
        const double position = wheel(column).target;
        // A cancelled pan gets no fling and just settles on the nearest row.
        const double speed = pan->state() == GestureRecognizerState::Ended
                                 ? -pan->velocityInView(self).y / kRowHeight
                                 : 0.0; // rows a second
        // Example: at row 10.2 with a speed of 20 rows a second, the projection is 16.2, which
        // rounds to row 16, a distance of 5.8.
        const double row = std::round(clampPosition(column, position + speed * kProjectionTime));
        const double distance = std::abs(row - position);
        // Started at the finger's speed, slowing down evenly to rest on the row.
        const double duration = std::abs(speed) > 0.5
                                    ? std::clamp(3.0 * distance / std::abs(speed), kShortestRun, kLongestRun)
                                    : std::clamp(kShortestRun + 0.1 * distance, kShortestRun, kStepDuration);
        // With dragging off and no duration, runTo starts from the target, which is where the
        // finger left the wheel.
        wheel(column).dragging = false;
        wheel(column).duration = 0.0;
        runTo(column, row, duration);
        commit();
        return;
    }
    default:
        return;
    }
}

void DatePicker::handleTap(const Sender& sender) {
    auto tap = senderAs<TapGestureRecognizer>(sender);
    if (!tap)
        return;
    const Point point = tap->locationInView(shared_from_this());
    const auto column = columnAtPoint(point);
    if (!column)
        return;
    setFocusedColumn(*column);
    // Counts rows from the centre of the band. Example: a tap one row height below the centre
    // gives 1.
    const long rows = std::lround((point.y - selectionBand().midY()) / kRowHeight);
    if (rows == 0)
        return;
    // To the row clicked, a faint one past the month's end too.
    runTo(*column, std::round(wheel(*column).target) + double(rows), kStepDuration);
    commit();
}

Rect DatePicker::columnRect(DatePickerColumn column) const {
    const Rect b = bounds();
    const double width = std::min(b.width(), kMaximumContentWidth);
    // Day, month and year take 24, 44 and 32 percent of a width capped at kMaximumContentWidth,
    // centred in the bounds.
    static constexpr double kShares[] = {0.24, 0.44, 0.32};
    double x = b.midX() - width / 2.0;
    for (int i = 0; i < int(column); ++i)
        x += width * kShares[i];
    return {x, b.minY(), width * kShares[int(column)], b.height()};
}

Rect DatePicker::selectionBand() const {
    const Rect b = bounds();
    return {b.minX(), b.midY() - kRowHeight / 2.0, b.width(), kRowHeight};
}

std::optional<DatePickerColumn> DatePicker::columnAtPoint(Point point) const {
    for (auto column : {DatePickerColumn::Day, DatePickerColumn::Month, DatePickerColumn::Year})
        if (columnRect(column).contains(point))
            return column;
    // Points outside the centred content, such as the margins of a wide picker, hit no column.
    return std::nullopt;
}

std::string DatePicker::textForRow(DatePickerColumn column, long row) const {
    switch (column) {
    case DatePickerColumn::Day:
        // Every row shows a day from 1 to 31, even past the month's end.
        return std::to_string(wrap(row, kDayRows) + 1);
    case DatePickerColumn::Month:
        return kMonthNames[wrap(row, kMonthRows)];
    case DatePickerColumn::Year:
        // Rows outside the year range show blank text.
        return row >= kFirstYear && row <= kLastYear ? std::to_string(row) : std::string();
    }
    return {};
}

bool DatePicker::isRowAvailable(DatePickerColumn column, long row) const {
    if (column == DatePickerColumn::Year)
        return row >= kFirstYear && row <= kLastYear;
    if (column == DatePickerColumn::Month)
        return true;
    const std::tm parts = localParts(m_date);
    // Judged against the month of the committed date. Example: in February of a non-leap year, the
    // rows showing 29 to 31 are unavailable.
    return wrap(row, kDayRows) + 1 <= daysInMonth(parts.tm_year + 1900, parts.tm_mon + 1);
}

} // namespace platform
