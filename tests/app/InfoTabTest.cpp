// The Info tab: the loading row until the first record of its vehicle, then the vehicle and nine
// values with their captions; failures and other vehicles change nothing.
#include "tests/app/VehiclePageFixture.h"
#include "tests/app/LocalizedTexts.h"

#include "app/storyboard/MainStoryboard.h"
#include "app/vehicle/InfoDetailViewController.h"
#include "app/vehicle/VehicleNotifications.h"
#include "app/screens/VehicleTableViewCell.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "tests/support/UiDriver.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The tab on its own, made by the app's storyboard and on screen.
class InfoTab : public ::testing::Test {
protected:
    // A fresh tab is built for each test and given vehicle 7. It is then shown on screen, so it is
    // listening for live notifications before any post is made.
    void SetUp() override {
        registerMainStoryboard();
        tab = Storyboard::storyboardWithName(kMainStoryboardName)
                  ->instantiate<InfoDetailViewController>("InfoDetailVC");
        ASSERT_TRUE(tab);
        tab->setVehicle(makeVehicle(7));
        ui.show(tab);
        table = tab->itemsTableView.lock();
        ASSERT_TRUE(table);
    }

    void post(std::any object) {
        // Posts under the live notification name and then runs until idle, so the tab's handling
        // has finished before the test checks anything.
        NotificationCenter::defaultCenter().postNotification(kVelmoroNotificationLive, std::move(object));
        ui.runUntilIdle();
    }
    std::shared_ptr<TableViewCell> row(long index) const { return table->cellForRowAtIndexPath({0, index}); }
    // A missing cell or label yields "(no row)". A missing row then fails the comparison with
    // readable text instead of dereferencing null.
    std::string value(long index) const {
        auto cell = row(index);
        return cell && cell->textLabel() ? cell->textLabel()->text() : "(no row)";
    }
    std::string caption(long index) const {
        auto cell = row(index);
        return cell && cell->detailTextLabel() ? cell->detailTextLabel()->text() : "(no row)";
    }
    double height(long index) const { return table->rectForRowAtIndexPath({0, index}).height(); }

    UiDriver ui;
    std::shared_ptr<InfoDetailViewController> tab;
    std::shared_ptr<TableView> table;
};

// Before any record, the table holds one row: the loading cell, with its spinner found under tag
// 123.
TEST_F(InfoTab, showsASpinningLoadingRowAndAsksForNothingUntilTheFirstRecord) {
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);
    auto cell = row(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "LoadingCell");
    auto spinner = std::dynamic_pointer_cast<ActivityIndicatorView>(cell->contentView()->viewWithTag(123));
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(height(0), 60.0);
    // No separators below the last row: an empty footer of no height.
    ASSERT_TRUE(table->tableFooterView());
    EXPECT_EQ(table->tableFooterView()->frame().height(), 0.0);
    // rfind(prefix, 0) matches only at the start of a line, so this checks that no logged line
    // begins with "REQUEST:".
    for (const auto& line : ui.logLines())
        EXPECT_EQ(line.rfind("REQUEST:", 0), std::string::npos) << line;

    // Failures and other vehicles leave the loading row.
    post(LiveNotificationError(std::make_shared<Error>(Error::kURLErrorDomain, -1001, "timed out")));
    post(LiveNotificationError());
    post(LiveNotificationRecord(makeLive(8, 45.0, 16.0)));
    post(std::any());
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_FALSE(tab->live());
}

TEST_F(InfoTab, showsTheVehicleAndNineCaptionedValuesWithTheirUnits) {
    auto live = makeLive(7, 45.0, 16.0, "car");
    live->datetime = "2026-12-14 10:15:00";
    live->speed = "57";
    live->rpm = "2100";
    live->direction = "270";
    live->street = "Harbour Street 4";
    live->powerSupply = "12.6";
    live->powerSupplyType = "V";
    live->temp = "21.5";
    live->fuel = "48";
    live->fuelType = "l";
    live->odometer = "123456";
    post(LiveNotificationRecord(live));

    // Ten rows appear: the vehicle row at index 0, followed by the nine captioned values.
    ASSERT_EQ(table->numberOfRowsInSection(0), 10);
    auto vehicleCell = std::dynamic_pointer_cast<VehicleTableViewCell>(row(0));
    ASSERT_TRUE(vehicleCell);
    EXPECT_EQ(vehicleCell->nameLabel.lock()->text(), live->vehicle()->fullName());
    auto photo = vehicleCell->photoImageView.lock()->image();
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->name(), "car");
    EXPECT_EQ(height(0), 68.0);

    struct Row {
        const char* value;
        const char* caption;
    };
    // Units are appended to the value with no space between them. Speed "57" becomes "57km/h",
    // power supply "12.6" plus its type "V" becomes "12.6V", and fuel "48" plus "l" becomes "48l".
    const Row rows[] = {
        {"2026-12-14 10:15:00", "Update time"},
        {"57km/h", "Speed"},
        {"2100", "RPM"},
        {"270\xc2\xb0", "Direction"},
        {"Harbour Street 4", "Address"},
        {"12.6V", "Power supply"},
        {"21.5\xc2\xb0"
         "C",
         "Temperature"},
        {"48l", "Fuel"},
        {"123456", "Odometer"},
    };
    // Entry i - 1 belongs to row i, because row 0 is the vehicle row.
    for (long i = 1; i <= 9; ++i) {
        SCOPED_TRACE(rows[i - 1].caption);
        EXPECT_EQ(row(i)->reuseIdentifier(), "InfoCell");
        EXPECT_EQ(value(i), rows[i - 1].value);
        EXPECT_EQ(caption(i), localized(rows[i - 1].caption));
        EXPECT_EQ(height(i), 42.0);
    }
}

TEST_F(InfoTab, valuesWithoutUnitsOrTextsShowAsTheyCame) {
    struct Case {
        const char* name;
        std::function<void(Live&)> change;
        long row;
        const char* shown;
    };
    // When a unit type is reset, the bare value is shown. An empty value still shows its unit
    // alone. A value containing "%@" is shown literally, with the unit after it.
    const Case cases[] = {
        {"no power supply unit",
         [](Live& l) {
             l.powerSupply = "12.6";
             l.powerSupplyType.reset();
         },
         6, "12.6"},
        {"no fuel unit",
         [](Live& l) {
             l.fuel = "48";
             l.fuelType.reset();
         },
         8, "48"},
        {"empty speed", [](Live& l) { l.speed = ""; }, 2, "km/h"},
        {"empty temperature", [](Live& l) { l.temp = ""; }, 7,
         "\xc2\xb0"
         "C"},
        {"speed with a percent sign", [](Live& l) { l.speed = "5%@"; }, 2, "5%@km/h"},
    };
    // Each case posts a new record for vehicle 7 over the previous one, so the checked row always
    // reflects that case's change alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto live = makeLive(7, 45.0, 16.0);
        c.change(*live);
        post(LiveNotificationRecord(live));
        EXPECT_EQ(value(c.row), c.shown);
    }
}

// Vehicle 8's speed of 99 is ignored, both errors are ignored, and a round trip through the
// background keeps the last record. Row 2 is the speed row.
TEST_F(InfoTab, keepsTheLastRecordThroughFailuresAndOtherVehicles) {
    auto live = makeLive(7, 45.0, 16.0);
    live->speed = "57";
    post(LiveNotificationRecord(live));
    auto other = makeLive(8, 45.0, 16.0);
    other->speed = "99";
    post(LiveNotificationRecord(other));
    post(LiveNotificationError(std::make_shared<Error>(Error::kURLErrorDomain, -1009, "offline")));
    post(LiveNotificationError());
    ui.enterBackground();
    ui.enterForeground();
    EXPECT_EQ(table->numberOfRowsInSection(0), 10);
    EXPECT_EQ(value(2), "57km/h");

    // A newer record of the vehicle replaces it.
    auto newer = makeLive(7, 45.0, 16.0);
    newer->speed = "61";
    post(LiveNotificationRecord(newer));
    EXPECT_EQ(value(2), "61km/h");
}

TEST_F(InfoTab, anIconWithoutAnImageLeavesThePhotoEmpty) {
    // "hovercraft" is an icon name with no matching image, so the photo is left empty rather than
    // filled with some other image.
    post(LiveNotificationRecord(makeLive(7, 45.0, 16.0, "hovercraft")));
    auto vehicleCell = std::dynamic_pointer_cast<VehicleTableViewCell>(row(0));
    ASSERT_TRUE(vehicleCell);
    EXPECT_FALSE(vehicleCell->photoImageView.lock()->image());
}

// Off screen the tab hears nothing; back on screen it hears again.
TEST_F(InfoTab, listensOnlyWhileOnScreen) {
    // The tab goes off screen without animation and then comes back. Only the post made while it
    // is visible turns the single loading row into ten rows.
    tab->beginAppearanceTransition(false, false);
    tab->endAppearanceTransition();
    post(LiveNotificationRecord(makeLive(7, 45.0, 16.0)));
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    tab->beginAppearanceTransition(true, false);
    tab->endAppearanceTransition();
    post(LiveNotificationRecord(makeLive(7, 45.0, 16.0)));
    EXPECT_EQ(table->numberOfRowsInSection(0), 10);
}

// Through the page's own post: the service's record of the page's vehicle fills the tab.
TEST_F(VehiclePageTest, theInfoTabShowsThePagesLiveRecord) {
    auto page = openPage();
    ASSERT_TRUE(page);
    auto info = std::dynamic_pointer_cast<InfoDetailViewController>(tabs(*page)[0]);
    ASSERT_TRUE(info);
    ASSERT_TRUE(waitForLiveNotifications(1));
    auto table = info->itemsTableView.lock();
    ASSERT_EQ(table->numberOfRowsInSection(0), 10);
    auto vehicleCell = std::dynamic_pointer_cast<VehicleTableViewCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(vehicleCell);
    EXPECT_EQ(vehicleCell->nameLabel.lock()->text(), fleetVehicle(kVehicleId)->fullName());
    // Row 5 is the address row, because the fifth value after the vehicle row is the street.
    auto street = table->cellForRowAtIndexPath({0, 5});
    ASSERT_TRUE(street);
    EXPECT_FALSE(street->textLabel()->text().empty());
}

} // namespace
