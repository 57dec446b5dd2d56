/*
 * Checks the paging state that list screens rely on. initForLoading gives an empty response with
 * total 1. Each nextResult appends a page's records and takes that page's total, and onError sets
 * the total to the count already held. The rows helper models a screen that shows one loading row
 * while the total and the held count differ. The single-record responses take a fixed row count
 * instead of the answer's total.
 */
#include "model/InfoResponse.h"
#include "model/RouteResponse.h"
#include "model/UserResponse.h"
#include "model/VehiclesResponse.h"
#include "tests/model/Fixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fixtures;

namespace {

// Maps a generated page and records a failure if it does not map or is not a valid response. It
// returns the shared record so tests can compare the pointers the list holds.
std::shared_ptr<VehiclesResponse> page(int64_t firstId, int count, int64_t total) {
    auto mapping = VehiclesResponse::fromJSON(vehiclesPage(firstId, count, total));
    EXPECT_TRUE(mapping.record && mapping.record->isValidResponse());
    return mapping.record;
}

// What a list screen shows: the items held, plus the loading row while the count differs.
int64_t rows(const VehiclesResponse& list) {
    // For example, 20 held against total 45 gives 21 rows, 45 held against 45 gives 45, and a
    // fresh list with 0 held against total 1 gives 1.
    const auto held = static_cast<int64_t>(list.vehicles->size());
    return list.total == held ? held : held + 1;
}

} // namespace

TEST(VehiclesResponsePaging, pagesUntilAllVehiclesAreHeld) {
    // Total 1 with nothing held yields one row, the loading row, before any page has arrived.
    auto list = VehiclesResponse::initForLoading();
    EXPECT_EQ(list->total, 1);
    ASSERT_TRUE(list->vehicles);
    EXPECT_TRUE(list->vehicles->empty());
    EXPECT_EQ(rows(*list), 1);

    // The first page brings 20 of 45, so the list shows 20 items plus the loading row.
    list->nextResult(*page(1, 20, 45));
    EXPECT_EQ(list->total, 45);
    EXPECT_EQ(list->vehicles->size(), 20u);
    EXPECT_EQ(rows(*list), 21);

    list->nextResult(*page(21, 20, 45));
    const auto last = page(41, 5, 45);
    list->nextResult(*last);
    EXPECT_EQ(list->total, 45);
    ASSERT_EQ(list->vehicles->size(), 45u);
    EXPECT_EQ(rows(*list), 45);
    // In order, nothing de-duplicated, and the page's items themselves are held.
    for (int64_t i = 0; i < 45; ++i)
        EXPECT_EQ(list->vehicles->at(i)->vehicleId, i + 1);
    // Compares shared pointers, so the list must hold the page's own Vehicle objects. Item 40 is
    // the first of the third page, id 41.
    EXPECT_EQ(list->vehicles->at(40), last->vehicles->at(0));
}

TEST(VehiclesResponsePaging, emptyPageKeepsItemsAndTakesItsTotal) {
    auto list = VehiclesResponse::initForLoading();
    list->nextResult(*page(1, 20, 45));
    // An empty page claiming total 20 keeps the 20 items and takes its total, so rows equal the
    // held count and loading stops.
    list->nextResult(*page(21, 0, 20));
    EXPECT_EQ(list->vehicles->size(), 20u);
    EXPECT_EQ(list->total, 20);
    EXPECT_EQ(rows(*list), 20);
}

TEST(VehiclesResponsePaging, onErrorEndsLoading) {
    auto empty = VehiclesResponse::initForLoading();
    // With nothing held, onError sets total 0, so neither items nor a loading row are shown.
    empty->onError();
    EXPECT_EQ(empty->total, 0);
    EXPECT_EQ(rows(*empty), 0);

    auto partial = VehiclesResponse::initForLoading();
    partial->nextResult(*page(1, 20, 45));
    // The total drops from 45 to the 20 already held, which removes the loading row.
    partial->onError();
    EXPECT_EQ(partial->total, 20);
    EXPECT_EQ(rows(*partial), 20);
}

TEST(RouteResponsePaging, loadsADayAndEndsOnError) {
    auto day = RouteResponse::initForLoading();
    EXPECT_EQ(day->total, 1);
    EXPECT_TRUE(day->route && day->route->empty());

    auto answer = RouteResponse::fromJSON(envelope("route", json::array({routeItem(0), routeItem(1)}), 2));
    ASSERT_TRUE(answer.record);
    day->nextResult(*answer.record);
    EXPECT_EQ(day->total, 2);
    ASSERT_EQ(day->route->size(), 2u);
    // The day holds the answer's own RouteItem object, not a copy.
    EXPECT_EQ(day->route->at(1), answer.record->route->at(1));

    auto failed = RouteResponse::initForLoading();
    failed->onError();
    EXPECT_EQ(failed->total, 0);
}

TEST(SingleRecordPaging, rowCountsOfAccountAndServiceData) {
    auto account = UserResponse::initForLoading();
    EXPECT_EQ(account->total, 1);
    EXPECT_FALSE(account->user);
    auto userAnswer = UserResponse::fromJSON(envelope("user", user(), 1));
    ASSERT_TRUE(userAnswer.record);
    account->nextResult(*userAnswer.record);
    // After the answer the total is 10, not the answer's own total of 1.
    EXPECT_EQ(account->total, 10);
    EXPECT_EQ(account->user, userAnswer.record->user);

    auto service = InfoResponse::initForLoading();
    EXPECT_EQ(service->total, 1);
    EXPECT_FALSE(service->info);
    // The answer's own total is not used.
    auto infoAnswer = InfoResponse::fromJSON(envelope("info", info(), 99));
    ASSERT_TRUE(infoAnswer.record);
    service->nextResult(*infoAnswer.record);
    // 6 here, regardless of the 99 in the answer.
    EXPECT_EQ(service->total, 6);
    EXPECT_EQ(service->info, infoAnswer.record->info);

    // onError on either single-record response ends loading with total 0.
    auto failedAccount = UserResponse::initForLoading();
    failedAccount->onError();
    EXPECT_EQ(failedAccount->total, 0);
    auto failedService = InfoResponse::initForLoading();
    failedService->onError();
    EXPECT_EQ(failedService->total, 0);
}
