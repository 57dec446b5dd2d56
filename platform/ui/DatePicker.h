#pragma once

#include "platform/foundation/Date.h"
#include "platform/ui/TargetAction.h"
#include "platform/ui/View.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace platform {

enum class DatePickerColumn { Day, Month, Year };

// A picker of days in three wheels side by side: the day, the month by its name and the year. The
// row chosen in each stands in the middle under the selection band, its neighbours above and
// below. A drag turns the wheel under it and, let go with speed, lets it run on and settle on a
// row; the mouse wheel over a column turns it a row a step; a tap on a neighbour row turns to it;
// the keys turn the column with the focus (up one row back, down one on) and move the focus
// (left, right, tab). The day and month wheels go round; the year runs on. It only ever holds a
// real day: a day past the month's end gives way to the month's last. The time of day stays as
// it was. Time is the platform clock's.
class DatePicker : public View {
public:
    DatePicker();
    explicit DatePicker(const Rect& frame);
    ~DatePicker() override;

    std::string className() const override { return "DatePicker"; }
    std::string debugDescription() const override;

    // The day chosen: from the moment a turn is decided, while the wheels still move to it.
    const Date& date() const { return m_date; }
    // Shows the date at once; tells nobody.
    void setDate(const Date& date);
    // Told each time the user turns the picker to another day.
    void setDateChangedHandler(std::function<void(const Date&)> handler) { m_changed = std::move(handler); }

    // The column that the keys turn; the day's at first.
    DatePickerColumn focusedColumn() const { return m_focused; }
    void setFocusedColumn(DatePickerColumn column);

    // Turns a column by whole steps (negative: back), as a key or the wheel does; the day column
    // steps over the month's days only, so its last day turns on to the first.
    void turnColumn(DatePickerColumn column, long rows);
    // Mouse wheel steps at the point (window coordinates); positive turns back, as scrolling up a
    // list brings earlier rows.
    bool scrollWheel(Point windowPoint, double steps);
    // Up, down, left, right, tab and back-tab.
    bool pressKey(Key key) override;

    // Layout, in the picker's coordinates.
    Rect columnRect(DatePickerColumn column) const;
    Rect selectionBand() const;
    std::optional<DatePickerColumn> columnAtPoint(Point point) const;

    // What a column shows now: the row at the band's middle, fractional while the wheel moves. Rows
    // count whole turns on: row r of the day wheel shows day r mod 31 + 1, of the month wheel month
    // r mod 12 + 1; row y of the year wheel shows year y.
    double presentationPosition(DatePickerColumn column) const;
    std::string textForRow(DatePickerColumn column, long row) const;
    // Whether the row names a day of the chosen month (days past its end show faintly).
    bool isRowAvailable(DatePickerColumn column, long row) const;
    bool isTurning() const;

    static constexpr double kRowHeight = 36.0;
    static constexpr double kFontSize = 21.0;
    // The widest the three columns stand together; a wider picker centres them.
    static constexpr double kMaximumContentWidth = 340.0;
    static constexpr long kFirstYear = 1;
    static constexpr long kLastYear = 9999;

private:
    struct Wheel {
        // Where it rests or is going to.
        double target = 0.0;
        // The run to the target.
        double from = 0.0;
        double start = 0.0;
        double duration = 0.0;
        bool dragging = false;
        double dragFrom = 0.0;
    };

    void build();
    void didMoveToWindow() override;
    void handlePan(const Sender& sender);
    void handleTap(const Sender& sender);
    Wheel& wheel(DatePickerColumn column) { return m_wheels[size_t(column)]; }
    const Wheel& wheel(DatePickerColumn column) const { return m_wheels[size_t(column)]; }
    double clampPosition(DatePickerColumn column, double position) const;
    // Sends the wheel to the row over the time, decelerating.
    void runTo(DatePickerColumn column, double row, double duration);
    // The day that the wheels' targets name, a day past the month's end given way to its last;
    // the day wheel goes there too. Tells the handler when the day changed.
    void commit();
    void placeWheelsAtDate();

    Date m_date;
    std::array<Wheel, 3> m_wheels;
    DatePickerColumn m_focused = DatePickerColumn::Day;
    std::optional<DatePickerColumn> m_panColumn;
    std::function<void(const Date&)> m_changed;
    bool m_wired = false;
};

} // namespace platform
