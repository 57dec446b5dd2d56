/*
 * Shows a date sheet over the key window and reports its outcome once. showPickerWithTitle builds
 * a sheet and shows it: show puts it in a process-wide list that owns it, builds the view tree and
 * lays that tree over the key window. Buttons, keys (through SheetView) and the picker reach the
 * sheet only through weak pointers, so the views never keep it alive; only the list and outside
 * callers do. pressDone and pressCancel close the sheet, drop both handlers, then run the matching
 * one on the main thread. close removes the view and the list entry, which visibleSheets,
 * visibleSheet and dismissAll read.
 */
#include "platform/kit/DatePickerSheet.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

namespace {

// The platform's only owning references to shown sheets: show appends, close erases, so a sheet
// nobody else holds lives exactly while it is shown.
std::vector<std::shared_ptr<DatePickerSheet>>& shownSheets() {
    static std::vector<std::shared_ptr<DatePickerSheet>> sheets;
    return sheets;
}

// Runs the work on the main thread: at once there, queued from elsewhere.
void onMainThread(std::function<void()> work) {
    // On the main thread the work runs before this returns, so a done or cancel handler then runs
    // inside the press itself.
    if (Thread::isMainThread())
        work();
    else
        dispatchMain(std::move(work));
}

// What the sheet shows over the screens: it keeps the keys from them while it is up. Return is
// Done, escape Cancel; the others turn the picker.
class SheetView : public View {
public:
    using View::View;

    std::function<void()> done;
    std::function<void()> cancel;
    // Set only in date mode; in other modes it stays empty and any key but return and escape is
    // swallowed.
    std::weak_ptr<View> picker;

    // Always reports the key handled, so no key reaches the screens below while the sheet is up,
    // even when a handler or the picker is gone.
    bool pressKey(Key key) override {
        if (key == Key::Return) {
            if (done)
                done();
        } else if (key == Key::Escape) {
            if (cancel)
                cancel();
        } else if (auto target = picker.lock()) {
            target->pressKey(key);
        }
        return true;
    }
};

const Color kTitleColor = Color::colorWithWhite(0.2, 1.0);
constexpr double kTitleFontSize = 17.0;

} // namespace

std::shared_ptr<DatePickerSheet>
DatePickerSheet::showPickerWithTitle(const std::string& title, DatePickerMode mode, const Date& selectedDate,
                                     DoneHandler done, CancelHandler cancel, const Sender& origin) {
    auto sheet = std::make_shared<DatePickerSheet>(title, mode, selectedDate, std::move(done),
                                                   std::move(cancel), origin);
    sheet->show();
    return sheet;
}

DatePickerSheet::DatePickerSheet(std::string title, DatePickerMode mode, const Date& selectedDate,
                                 DoneHandler done, CancelHandler cancel, Sender origin)
    : m_title(std::move(title)), m_mode(mode), m_date(selectedDate), m_done(std::move(done)),
      m_cancel(std::move(cancel)), m_origin(std::move(origin)) {}

DatePickerSheet::~DatePickerSheet() = default;

void DatePickerSheet::show() {
    // A second show does nothing, so a sheet is never listed twice. shared_from_this needs the
    // sheet to be owned by a shared_ptr already.
    if (m_visible)
        return;
    m_visible = true;
    shownSheets().push_back(shared_from_this());
    buildView();
    // The sheet chooses for the screens shown: when the root is replaced it goes untold.
    std::weak_ptr<DatePickerSheet> weak = shared_from_this();
    // Without a key window the view is built but attached nowhere, and the sheet still counts as
    // visible until closed.
    if (auto window = Application::sharedApplication().keyWindow())
        window->addOverlayView(m_view, [weak] {
            if (auto self = weak.lock())
                self->closeWithoutCallbacks();
        });
}

void DatePickerSheet::buildView() {
    const auto window = Application::sharedApplication().keyWindow();
    const auto& device = Device::current();
    // Without a window the device's screen size stands in for the window bounds.
    const Rect bounds =
        window ? window->bounds() : Rect(0.0, 0.0, device.screenWidth(), device.screenHeight());
    auto sheetView = std::make_shared<SheetView>(bounds);
    m_view = sheetView;
    m_view->setBackgroundColor(Color::blackColor().colorWithAlphaComponent(0.4));
    m_view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);

    // The panel hugs the bottom: with bounds 800 high the panel starts at 800 - (44 + 216) = 540.
    const double panelHeight = kToolbarHeight + kPickerHeight;
    auto panel =
        std::make_shared<View>(Rect(0.0, bounds.height() - panelHeight, bounds.width(), panelHeight));
    panel->setBackgroundColor(Color::whiteColor());
    panel->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    m_view->addSubview(panel);

    std::weak_ptr<DatePickerSheet> weak = shared_from_this();
    m_cancelButton = BarButtonItem::withBarButtonSystemItem(BarButtonSystemItem::Cancel,
                                                            TargetAction::make([weak](const Sender&) {
                                                                if (auto self = weak.lock())
                                                                    self->pressCancel();
                                                            }));
    m_doneButton = BarButtonItem::withBarButtonSystemItem(BarButtonSystemItem::Done,
                                                          TargetAction::make([weak](const Sender&) {
                                                              if (auto self = weak.lock())
                                                                  self->pressDone();
                                                          }));
    auto toolbar = std::make_shared<Toolbar>(Rect(0.0, 0.0, bounds.width(), kToolbarHeight));
    toolbar->setAutoresizingMask(AutoresizingFlexibleWidth);
    toolbar->setItems({m_cancelButton,
                       BarButtonItem::withBarButtonSystemItem(BarButtonSystemItem::FlexibleSpace, {}),
                       m_doneButton});
    panel->addSubview(toolbar);

    // The title reads as a title between the buttons, not as a button that cannot be pressed.
    const Rect cancelFrame = toolbar->frameForItem(m_cancelButton).value_or(Rect());
    const Rect doneFrame = toolbar->frameForItem(m_doneButton).value_or(Rect());
    // The wider of the two button margins is used on both sides so the title stays centred: width
    // 400, Cancel ending at 80, Done starting at 340 gives side max(80, 60) = 80 and a label 240
    // wide at x 80; the width is clamped to 0 when the buttons crowd the middle.
    const double side = std::max(cancelFrame.maxX(), bounds.width() - doneFrame.minX());
    m_titleLabel =
        std::make_shared<Label>(Rect(side, 0.0, std::max(0.0, bounds.width() - 2.0 * side), kToolbarHeight));
    m_titleLabel->setText(m_title);
    m_titleLabel->setFont(Font::boldSystemFontOfSize(kTitleFontSize));
    m_titleLabel->setTextColor(kTitleColor);
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setAutoresizingMask(AutoresizingFlexibleWidth);
    toolbar->addSubview(m_titleLabel);

    const Rect pickerFrame(0.0, kToolbarHeight, bounds.width(), kPickerHeight);
    // Only date mode gets a picker that turns; other modes show fixed text from pickerText, which
    // setSelectedDate refreshes.
    if (m_mode == DatePickerMode::Date) {
        m_picker = std::make_shared<DatePicker>(pickerFrame);
        m_picker->setDate(m_date);
        m_picker->setAutoresizingMask(AutoresizingFlexibleWidth);
        // Turning the picker writes m_date directly, so Done reports the date last turned to.
        m_picker->setDateChangedHandler([weak](const Date& date) {
            if (auto self = weak.lock())
                self->m_date = date;
        });
        panel->addSubview(m_picker);
        sheetView->picker = m_picker;
    } else {
        m_pickerLabel = std::make_shared<Label>(pickerFrame);
        m_pickerLabel->setTextAlignment(TextAlignment::Center);
        m_pickerLabel->setAutoresizingMask(AutoresizingFlexibleWidth);
        m_pickerLabel->setText(pickerText());
        panel->addSubview(m_pickerLabel);
    }
    sheetView->done = [weak] {
        if (auto self = weak.lock())
            self->pressDone();
    };
    sheetView->cancel = [weak] {
        if (auto self = weak.lock())
            self->pressCancel();
    };
}

// Time and count-down modes share the hour-minute form; a mode outside the listed cases gives an
// empty string.
std::string DatePickerSheet::pickerText() const {
    switch (m_mode) {
    case DatePickerMode::Date:
        return DateFormatter("yyyy-MM-dd").stringFromDate(m_date);
    case DatePickerMode::DateAndTime:
        return DateFormatter("yyyy-MM-dd HH:mm").stringFromDate(m_date);
    case DatePickerMode::Time:
    case DatePickerMode::CountDownTimer:
        return DateFormatter("HH:mm").stringFromDate(m_date);
    }
    return {};
}

void DatePickerSheet::setSelectedDate(const Date& date) {
    m_date = date;
    if (m_picker)
        m_picker->setDate(date);
    if (m_pickerLabel)
        m_pickerLabel->setText(pickerText());
}

// Leaves the handlers in place; pressDone, pressCancel and closeWithoutCallbacks decide which
// survives. Erasing from the list may drop the last owner, so each caller holds a strong reference
// first.
void DatePickerSheet::close() {
    m_visible = false;
    if (m_view)
        m_view->removeFromSuperview();
    auto& sheets = shownSheets();
    sheets.erase(std::remove(sheets.begin(), sheets.end(), shared_from_this()), sheets.end());
}

void DatePickerSheet::closeWithoutCallbacks() {
    // Keeps the sheet alive through close, whose erase could otherwise destroy it while this
    // method still runs.
    auto self = shared_from_this();
    m_done = nullptr;
    m_cancel = nullptr;
    close();
}

void DatePickerSheet::pressDone() {
    // A second press (a button after a key, say) finds the sheet hidden and does nothing, so done
    // fires at most once.
    if (!m_visible)
        return;
    auto self = shared_from_this();
    close();
    // The callbacks go with the sheet's work, so that what they hold is let go.
    auto done = std::move(m_done);
    m_cancel = nullptr;
    // The date and origin are copied now, and the captured self keeps the sheet alive until the
    // queued handler has run.
    if (done)
        onMainThread(
            [self, done = std::move(done), date = m_date, origin = m_origin] { done(self, date, origin); });
}

void DatePickerSheet::pressCancel() {
    if (!m_visible)
        return;
    auto self = shared_from_this();
    close();
    auto cancel = std::move(m_cancel);
    m_done = nullptr;
    if (cancel)
        onMainThread([self, cancel = std::move(cancel)] { cancel(self); });
}

// Returns a copy, so a caller may close sheets while going through it.
std::vector<std::shared_ptr<DatePickerSheet>> DatePickerSheet::visibleSheets() {
    return shownSheets();
}

// The latest shown sheet, or null when none is up.
std::shared_ptr<DatePickerSheet> DatePickerSheet::visibleSheet() {
    const auto& sheets = shownSheets();
    return sheets.empty() ? nullptr : sheets.back();
}

void DatePickerSheet::dismissAll() {
    // Copied first because each closeWithoutCallbacks erases its sheet from the list being walked.
    const auto sheets = shownSheets();
    for (const auto& sheet : sheets)
        sheet->closeWithoutCallbacks();
}

} // namespace platform
