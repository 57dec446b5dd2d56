// The date sheet's picker as a user turns it at the window: keys, the mouse wheel, clicks on
// neighbour rows and drags, down to a real day, and Done giving that day.
#include "KitFixture.h"

#include "platform/kit/DatePickerSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/PointerInput.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

const DateFormatter kDay("yyyy-MM-dd");

// Public, so that the cases of a table can drive it.
class DatePickerTurning : public KitTest {
public:
    // A sheet on a screen, its picker at noon of the day.
    void open(const std::string& day) {
        if (!m_window)
            show(std::make_shared<ViewController>());
        const auto start = DateFormatter("yyyy-MM-dd HH:mm").dateFromString(day + " 12:00");
        ASSERT_TRUE(start);
        sheet = DatePickerSheet::showPickerWithTitle(
            "Choose date", DatePickerMode::Date, *start,
            [this](const auto&, const Date& date, const Sender&) {
                done.push_back(kDay.stringFromDate(date));
            },
            [this](const auto&) { ++cancelled; }, std::make_shared<BarButtonItem>());
        picker = sheet->picker();
        ASSERT_TRUE(picker);
        ASSERT_EQ(picker->window(), m_window);
    }

    Window& window() { return *m_window; }
    bool key(Key k) { return sendKey(*m_window, k); }
    void keys(Key k, int times) {
        for (int i = 0; i < times; ++i)
            EXPECT_TRUE(key(k));
    }

    // Window points of a column: its middle at the band, and rows above (negative) or below it.
    Point at(DatePickerColumn column, double rows = 0.0) const {
        const Rect c = picker->columnRect(column);
        return picker->convertPointToView(
            {c.midX(), picker->selectionBand().midY() + rows * DatePicker::kRowHeight}, nullptr);
    }

    // A drag of the mouse by whole rows (down brings earlier rows), in steps a frame apart; the
    // hand rests before it lets go when asked.
    void drag(DatePickerColumn column, double rows, bool restFirst) {
        const Point start = at(column);
        const int steps = 6;
        pointer.press(*m_window, start);
        for (int i = 1; i <= steps; ++i) {
            clock().advance(1.0 / 60.0);
            pointer.move(*m_window, {start.x, start.y + rows * DatePicker::kRowHeight * i / steps});
        }
        if (restFirst)
            clock().advance(0.3);
        pointer.release(*m_window, {start.x, start.y + rows * DatePicker::kRowHeight});
    }

    std::string shown() const { return kDay.stringFromDate(sheet->selectedDate()); }
    // The day that the day wheel shows at its band now.
    std::string dayAtBand() const {
        return picker->textForRow(DatePickerColumn::Day,
                                  std::lround(picker->presentationPosition(DatePickerColumn::Day)));
    }

    std::shared_ptr<DatePickerSheet> sheet;
    std::shared_ptr<DatePicker> picker;
    PointerInput pointer;
    std::vector<std::string> done;
    int cancelled = 0;
};

} // namespace

// Each way of turning reaches a past day; Done gives that day.
TEST_F(DatePickerTurning, eachInputTurnsToAPastDayAndDoneGivesIt) {
    struct Case {
        const char* input;
        std::function<void(DatePickerTurning&)> turn;
        const char* day;
    };
    using T = DatePickerTurning;
    const Case cases[] = {
        {"keys: up turns back, tab moves to the month",
         [](T& t) {
             t.keys(Key::Up, 3);
             EXPECT_TRUE(t.key(Key::Tab));
             t.keys(Key::Up, 1);
         },
         "2026-11-12"},
        {"the wheel over a column",
         [](T& t) {
             for (int i = 0; i < 2; ++i)
                 t.pointer.wheel(t.window(), t.at(DatePickerColumn::Day), {0.0, 1.0});
             t.pointer.wheel(t.window(), t.at(DatePickerColumn::Year), {0.0, 1.0});
         },
         "2025-12-13"},
        {"clicks on neighbour rows",
         [](T& t) {
             EXPECT_TRUE(t.window().sendTap(t.at(DatePickerColumn::Day, -1.0)));
             EXPECT_TRUE(t.window().sendTap(t.at(DatePickerColumn::Month, -2.0)));
         },
         "2026-10-14"},
        {"a drag down by three rows that comes to rest",
         [](T& t) { t.drag(DatePickerColumn::Day, 3.0, true); }, "2026-12-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        done.clear();
        open("2026-12-15");
        c.turn(*this);
        clock().advance(2.0);
        EXPECT_FALSE(picker->isTurning());
        EXPECT_EQ(shown(), c.day);
        EXPECT_EQ(picker->debugDescription(), c.day);
        ASSERT_TRUE(kitdriver::pressDateSheetDone());
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0], c.day);
    }
}

// Let go with speed, the wheel runs on beyond the finger, slows down and comes to rest on a row;
// the day it will rest on is the picker's from the moment it is let go.
TEST_F(DatePickerTurning, aFlungWheelRunsOnAndSettlesOnARow) {
    open("2026-12-15");
    drag(DatePickerColumn::Year, 1.5, false);
    EXPECT_TRUE(picker->isTurning());
    const double leftAt = picker->presentationPosition(DatePickerColumn::Year);
    EXPECT_NEAR(leftAt, 2026 - 1.5, 0.01) << "at the finger when let go";
    const std::string chosen = shown();
    const int year = std::stoi(chosen.substr(0, 4));
    EXPECT_LE(year, 2026 - 3) << "it runs on beyond the one and a half rows dragged";

    clock().advance(0.05);
    const double running = picker->presentationPosition(DatePickerColumn::Year);
    EXPECT_LT(running, leftAt);
    EXPECT_GT(running, double(year));
    clock().advance(2.0);
    EXPECT_FALSE(picker->isTurning());
    EXPECT_EQ(picker->presentationPosition(DatePickerColumn::Year), double(year)) << "rests on a whole row";
    EXPECT_EQ(shown(), chosen);
    EXPECT_EQ(chosen.substr(4), "-12-15");

    EXPECT_TRUE(key(Key::Return)) << "return is Done";
    EXPECT_EQ(done, std::vector<std::string>{chosen});
}

// Only real days: a day past the month's end (a faint row that a click or a drag reaches) gives
// way to the month's last day, at once for the picker's date and on the day wheel once it
// settles. Every step holds a real day, so a later step starts from there; keys step over the
// month's days only, round from the last to the first.
TEST_F(DatePickerTurning, aDayPastTheMonthsEndSettlesOnItsLastDay) {
    enum class Input { Keys, Click };
    struct Case {
        const char* start;
        Input input;
        DatePickerColumn column;
        int steps; // keys pressed, or rows from the band to the row clicked
        const char* day;
    };
    using C = DatePickerColumn;
    const Case cases[] = {
        {"2026-01-31", Input::Keys, C::Month, 1, "2026-02-28"},
        {"2024-01-31", Input::Keys, C::Month, 1, "2024-02-29"},
        {"2026-03-31", Input::Keys, C::Month, 1, "2026-04-30"},
        {"2026-05-31", Input::Keys, C::Month, -1, "2026-04-30"},
        {"2026-12-31", Input::Keys, C::Month, 1, "2026-01-31"},
        {"2024-02-29", Input::Keys, C::Year, 1, "2025-02-28"},
        {"2024-02-29", Input::Keys, C::Year, -4, "2020-02-28"},
        {"2023-02-28", Input::Keys, C::Year, 1, "2024-02-28"},
        {"2026-02-28", Input::Keys, C::Day, 1, "2026-02-01"},
        {"2026-04-30", Input::Keys, C::Day, 1, "2026-04-01"},
        {"2026-01-01", Input::Keys, C::Day, -1, "2026-01-31"},
        {"2026-04-29", Input::Click, C::Day, 2, "2026-04-30"},
        {"2026-02-27", Input::Click, C::Day, 2, "2026-02-28"},
        {"2025-02-27", Input::Click, C::Day, 2, "2025-02-28"},
        {"2024-02-27", Input::Click, C::Day, 2, "2024-02-29"},
        {"2026-01-31", Input::Click, C::Month, 1, "2026-02-28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " column " + std::to_string(int(c.column)) + " by " +
                     std::to_string(c.steps) + (c.input == Input::Click ? " rows clicked" : " keys"));
        open(c.start);
        if (c.input == Input::Click) {
            EXPECT_TRUE(window().sendTap(at(c.column, c.steps)));
        } else {
            keys(Key::Tab, int(c.column));
            keys(c.steps < 0 ? Key::Up : Key::Down, std::abs(c.steps));
        }
        EXPECT_EQ(shown(), c.day) << "at once";
        clock().advance(1.0);
        EXPECT_EQ(shown(), c.day);
        EXPECT_EQ(dayAtBand(), std::to_string(std::stoi(std::string(c.day).substr(8))))
            << "the wheel shows it";
        ASSERT_TRUE(kitdriver::pressDateSheetCancel());
    }
}

// The keys go to the sheet while it is up: arrows and tab move between the columns (the day's has
// the focus at first), escape is Cancel.
TEST_F(DatePickerTurning, theKeysMoveBetweenColumnsAndEscapeCancels) {
    open("2026-06-15");
    EXPECT_EQ(picker->focusedColumn(), DatePickerColumn::Day);
    struct Step {
        Key key;
        DatePickerColumn focused;
    };
    const Step steps[] = {{Key::Left, DatePickerColumn::Day},   {Key::Right, DatePickerColumn::Month},
                          {Key::Right, DatePickerColumn::Year}, {Key::Right, DatePickerColumn::Year},
                          {Key::Tab, DatePickerColumn::Day},    {Key::BackTab, DatePickerColumn::Year},
                          {Key::Left, DatePickerColumn::Month}};
    for (const auto& step : steps) {
        EXPECT_TRUE(key(step.key));
        EXPECT_EQ(picker->focusedColumn(), step.focused);
    }
    EXPECT_TRUE(key(Key::Down));
    EXPECT_EQ(shown(), "2026-07-15");
    EXPECT_TRUE(key(Key::Escape));
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(done.empty());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(key(Key::Down)) << "no sheet takes the keys any more";
}
