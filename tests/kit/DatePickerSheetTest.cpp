#include "KitFixture.h"

#include "platform/kit/DatePickerSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

#include <gmock/gmock.h>

using namespace platform;

namespace {

class DatePickerSheetTest : public KitTest {
protected:
    // A sheet shown from a bar item, recording its callbacks.
    std::shared_ptr<DatePickerSheet> showSheet() {
        origin = std::make_shared<BarButtonItem>();
        return DatePickerSheet::showPickerWithTitle(
            "Choose date", DatePickerMode::Date, preset,
            [this](const std::shared_ptr<DatePickerSheet>& sheet, const Date& date, const Sender& from) {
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

    const Date picked = preset.dateByAddingTimeInterval(-3 * 86400.0);
    ASSERT_TRUE(kitdriver::pressDateSheetDone(picked)); // through the Done button on screen
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], picked);
    EXPECT_EQ(doneOrigin, origin);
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
    EXPECT_FALSE(kitdriver::pressDateSheetDone());
}

TEST_F(DatePickerSheetTest, worksWithoutAWindow) {
    auto sheet = showSheet();
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(kitdriver::pressDateSheetDone());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], preset);
}
