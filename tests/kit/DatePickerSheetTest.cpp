/*
 * Tests the date picker sheet shown from a bar button item. Done hands the picked date and the
 * origin item to the done callback, and Cancel reaches only the cancel callback. The sheet also
 * works with no window. Replacing a window's root view controller closes that screen's sheet and
 * alerts without calling their handlers. The fixture opens a sheet whose callbacks record what
 * they receive, and kitdriver presses the on-screen buttons.
 */
#include "KitFixture.h"

#include "platform/kit/DatePickerSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Toast.h"
#include "platform/ui/View.h"

#include <gmock/gmock.h>

using namespace platform;

namespace {

// Built on KitTest, so each test starts with a reset run loop and application; m_window stays null
// until show() is called.
class DatePickerSheetTest : public KitTest {
protected:
    // A sheet shown from a bar item, recording its callbacks.
    std::shared_ptr<DatePickerSheet> showSheet() {
        origin = std::make_shared<BarButtonItem>();
        return DatePickerSheet::showPickerWithTitle(
            "Choose date", DatePickerMode::Date, preset,
            [this](const std::shared_ptr<DatePickerSheet>& sheet, const Date& date, const Sender& from) {
                // Each callback checks that the sheet has already hidden when it runs; the done
                // callback also checks that it runs on the main thread.
                EXPECT_FALSE(sheet->isVisible()); // it has closed itself already
                EXPECT_TRUE(Thread::isMainThread());
                done.push_back(date);
                doneOrigin = std::any_cast<std::shared_ptr<BarButtonItem>>(from);
            },
            [this](const std::shared_ptr<DatePickerSheet>& sheet) {
                EXPECT_FALSE(sheet->isVisible());
                ++cancelled;
            },
            origin);
    }

    const Date preset{1797206400.0 + 12 * 3600.0};
    std::shared_ptr<BarButtonItem> origin;
    std::vector<Date> done;
    std::shared_ptr<BarButtonItem> doneOrigin;
    int cancelled = 0;
};

} // namespace

TEST_F(DatePickerSheetTest, doneGivesThePickedDateAndTheOrigin) {
    show(std::make_shared<ViewController>());
    auto sheet = showSheet();
    EXPECT_EQ(DatePickerSheet::visibleSheet(), sheet);
    EXPECT_EQ(sheet->title(), "Choose date");
    EXPECT_EQ(sheet->datePickerMode(), DatePickerMode::Date);
    EXPECT_EQ(sheet->selectedDate(), preset);
    EXPECT_EQ(sheet->view()->window(), m_window);

    // Three whole days earlier, as -3 × 86400 seconds, so the callback must report this value and
    // not the preset.
    const Date picked = preset.dateByAddingTimeInterval(-3 * 86400.0);
    // The driver returns false when no sheet button is there to press, which the cancel test
    // relies on afterwards.
    ASSERT_TRUE(kitdriver::pressDateSheetDone(picked)); // through the Done button on screen
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], picked);
    EXPECT_EQ(doneOrigin, origin);
    // After Done the sheet's view has left the window and no sheet is registered as visible.
    EXPECT_FALSE(sheet->view()->window());
    EXPECT_FALSE(DatePickerSheet::visibleSheet());

    // A closed sheet does nothing more.
    sheet->pressDone();
    sheet->pressCancel();
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(DatePickerSheetTest, cancelTellsOnlyTheCancelCallback) {
    show(std::make_shared<ViewController>());
    auto sheet = showSheet();
    ASSERT_TRUE(kitdriver::pressDateSheetCancel());
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(done.empty());
    // Once cancelled no sheet is showing, so the driver finds no Done button and reports false.
    EXPECT_FALSE(kitdriver::pressDateSheetDone());
}

TEST_F(DatePickerSheetTest, worksWithoutAWindow) {
    // No show() call here, so the sheet opens without any window, and Done with nothing turned
    // returns the preset unchanged.
    auto sheet = showSheet();
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(kitdriver::pressDateSheetDone());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], preset);
}

namespace {

// Counts every button answer; the root-replacement test expects zero, so alerts must close without
// telling their delegate.
class CountingAlertDelegate : public AlertViewDelegate {
public:
    void alertView(const std::shared_ptr<AlertView>&, long) override { ++answers; }
    int answers = 0;
};

} // namespace

TEST_F(DatePickerSheetTest, replacingTheRootClosesTheOldScreensSheetAndAlertsUntold) {
    std::weak_ptr<ViewController> weakOld;
    auto delegate = std::make_shared<CountingAlertDelegate>();
    int handlers = 0;
    {
        // Outside this block only the window and the handler captures hold the old screen, so
        // weakOld shows whether the teardown released it.
        auto old = std::make_shared<ViewController>();
        weakOld = old;
        show(old);
        // The handlers hold the screen, as a page's date sheet does.
        DatePickerSheet::showPickerWithTitle(
            "Choose date", DatePickerMode::Date, preset,
            [old, &handlers](const auto&, const Date&, const Sender&) { ++handlers; },
            [old, &handlers](const auto&) { ++handlers; }, std::make_shared<BarButtonItem>());
        std::make_shared<AlertView>("Confirmation", "Sure?", delegate, "Cancel",
                                    std::vector<std::string>{"Yes"})
            ->show();
        std::make_shared<AlertView>("Waiting", "", delegate, "OK", std::vector<std::string>{})->show();
    }
    // Shown after the alerts; it is expected to survive the root change that closes them.
    Toast::show("Session ended", 2.0, true);
    // Lets the queued presentations run before the counts are checked.
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(DatePickerSheet::visibleSheet());
    ASSERT_EQ(AlertView::shownAlerts().size(), 2u);

    auto next = std::make_shared<ViewController>();
    m_window->setRootViewController(next);
    // Runs the teardown that the root change starts, before anything is checked.
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(DatePickerSheet::visibleSheets().empty());
    EXPECT_TRUE(AlertView::shownAlerts().empty()) << "the shown alert and the one waiting behind it";
    EXPECT_EQ(handlers, 0);
    EXPECT_EQ(delegate->answers, 0);
    EXPECT_TRUE(weakOld.expired()) << "nothing keeps the old screen alive";
    EXPECT_EQ(Toast::visibleToastViews().size(), 1u) << "a message for the user stays";
    EXPECT_EQ(m_window->subviews().size(), 2u);

    // The new root's own sheet works as ever.
    auto sheet = showSheet();
    // The new sheet uses the fixture's callbacks, so done counts it while handlers stays at zero.
    ASSERT_TRUE(kitdriver::pressDateSheetDone());
    EXPECT_EQ(done.size(), 1u);
}
