// The test support's wait for every answer: an app request counts from the call that sends it,
// before it is built on a background queue, until its completion has run on the main queue.
#include "tests/app/TabFixture.h"

#include "model/InfoResponse.h"
#include "platform/net/RequestsInFlight.h"
#include "service/API.h"

using namespace platform;

namespace {

class RequestsAnswered : public TabTest {};

TEST_F(RequestsAnswered, aRequestCountsFromItsCallUntilItsCompletionHasRun) {
    int completions = 0;
    API::getWithPath("/info", {{"vehid", vehicle->vehicleId}}, InfoResponse::modelClass, {},
                     [&](const std::shared_ptr<APIResponse>&, ResponseKind kind, int64_t, const ErrorPtr&) {
                         EXPECT_EQ(kind, ResponseKindOK);
                         EXPECT_EQ(RequestsInFlight::count(), 1u);
                         ++completions;
                     });
    EXPECT_EQ(RequestsInFlight::count(), 1u);
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(RequestsInFlight::count(), 0u);
    EXPECT_EQ(requests("/info").size(), 1u);
}

// A request whose answer does not come keeps the wait from ending, and the wait says so.
TEST_F(RequestsAnswered, anUnansweredRequestFailsTheWait) {
    const auto held = holdNext("/info");
    API::getWithPath("/info", {{"vehid", vehicle->vehicleId}}, InfoResponse::modelClass, {}, nullptr);
    EXPECT_FALSE(ui.runUntilAnswered(std::chrono::milliseconds(200)));
    release(held);
    EXPECT_TRUE(ui.runUntilAnswered());
    EXPECT_EQ(requests("/info").size(), 1u);
}

} // namespace
