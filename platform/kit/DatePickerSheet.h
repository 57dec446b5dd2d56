#pragma once

#include "platform/foundation/Date.h"
#include "platform/ui/TargetAction.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class BarButtonItem;
class DatePicker;
class Label;
class View;

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };

// A sheet over the key window with a title, a date picker and the buttons Cancel and Done; while
// it is up it takes the keys (return is Done, escape Cancel, the others turn the picker). It
// closes itself when either is pressed and then calls the matching callback on the main thread;
// afterwards it does nothing more. The platform holds a shown sheet until it closes. Replacing the
// window's root closes it without either callback.
class DatePickerSheet : public std::enable_shared_from_this<DatePickerSheet> {
public:
    using DoneHandler = std::function<void(const std::shared_ptr<DatePickerSheet>& sheet,
                                           const Date& selectedDate, const Sender& origin)>;
    using CancelHandler = std::function<void(const std::shared_ptr<DatePickerSheet>& sheet)>;

    // Shows a sheet whose picker starts at the date; origin is what it was shown from (a bar item).
    static std::shared_ptr<DatePickerSheet> showPickerWithTitle(const std::string& title, DatePickerMode mode,
                                                                const Date& selectedDate, DoneHandler done,
                                                                CancelHandler cancel, const Sender& origin);

    DatePickerSheet(std::string title, DatePickerMode mode, const Date& selectedDate, DoneHandler done,
                    CancelHandler cancel, Sender origin);
    ~DatePickerSheet();

    const std::string& title() const { return m_title; }
    DatePickerMode datePickerMode() const { return m_mode; }
    // What the picker shows; the user turning it sets it.
    const Date& selectedDate() const { return m_date; }
    void setSelectedDate(const Date& date);
    const Sender& origin() const { return m_origin; }
    bool isVisible() const { return m_visible; }

    // The buttons.
    void pressDone();
    void pressCancel();

    // Its view over the key window while it is shown, with the two buttons.
    const std::shared_ptr<View>& view() const { return m_view; }
    const std::shared_ptr<BarButtonItem>& doneButton() const { return m_doneButton; }
    const std::shared_ptr<BarButtonItem>& cancelButton() const { return m_cancelButton; }
    // The picker that the user turns (in date mode), and the title over it.
    const std::shared_ptr<DatePicker>& picker() const { return m_picker; }
    const std::shared_ptr<Label>& titleLabel() const { return m_titleLabel; }

    // Shown sheets, the latest last.
    static std::vector<std::shared_ptr<DatePickerSheet>> visibleSheets();
    static std::shared_ptr<DatePickerSheet> visibleSheet();
    // Closes every sheet without callbacks (between tests).
    static void dismissAll();

    static constexpr double kToolbarHeight = 44.0;
    static constexpr double kPickerHeight = 216.0;

private:
    void show();
    void buildView();
    void close();
    void closeWithoutCallbacks();
    std::string pickerText() const;

    std::string m_title;
    DatePickerMode m_mode;
    Date m_date;
    DoneHandler m_done;
    CancelHandler m_cancel;
    Sender m_origin;
    bool m_visible = false;
    std::shared_ptr<View> m_view;
    std::shared_ptr<DatePicker> m_picker;
    std::shared_ptr<Label> m_pickerLabel;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<BarButtonItem> m_doneButton;
    std::shared_ptr<BarButtonItem> m_cancelButton;
};

} // namespace platform
