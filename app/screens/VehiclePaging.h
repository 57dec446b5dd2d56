#pragma once

#include "model/VehiclesResponse.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "service/API.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// How the vehicle list and the vehicle chooser page through the account's vehicles: the rows are
// the vehicles held and, while `total` differs from their number, the loading row, whose building
// asks for the next page of twenty. A failed page, or one that adds no vehicle not held yet, ends
// paging for the life of the screen, and so does holding as many vehicles as `total` or more.
class VehiclePaging {
public:
    VehiclePaging() = delete;

    // The vehicles held, plus the loading row while `total` differs from their number.
    static long numberOfRows(const std::shared_ptr<VehiclesResponse>& items);
    // The vehicle of a row, or nothing for the loading row.
    static std::shared_ptr<Vehicle> vehicleAt(const std::shared_ptr<VehiclesResponse>& items, long row);
    // A vehicle's row: the text given and the image named by the vehicle's icon (none when the app
    // has no image of that name).
    static std::shared_ptr<platform::TableViewCell>
    vehicleRow(const std::shared_ptr<platform::TableView>& tableView, const Vehicle& vehicle,
               const std::string& text);
    // Height and estimate of a row.
    static double rowHeight(const std::shared_ptr<VehiclesResponse>& items, long row);

    // Asks for the page after the vehicles held unless the screen's request runs. The completion
    // keeps the screen alive until it has run; it merges the page into the screen's envelope (or
    // ends paging on any failure), clears the flag and reloads the screen's table.
    template <class Screen> static void loadNextPage(const std::shared_ptr<Screen>& screen) {
        auto items = screen->items();
        if (screen->isLoading() || !items)
            return;
        screen->setLoading(true);
        API::getWithPath(kVehiclesPath, pageParameters(*items), VehiclesResponse::modelClass, {},
                         [screen](const std::shared_ptr<APIResponse>& response, ResponseKind kind, int64_t,
                                  const platform::ErrorPtr&) {
                             mergePage(screen->items(), response, kind);
                             screen->setLoading(false);
                             if (auto table = screen->itemsTableView.lock())
                                 table->reloadData();
                         });
    }

    static constexpr const char* kVehiclesPath = "/vehicles";
    static constexpr const char* kOffsetParameter = "offset";
    static constexpr const char* kLimitParameter = "limit";
    static constexpr int64_t kPageSize = 20;

private:
    static API::Parameters pageParameters(const VehiclesResponse& items);
    static void mergePage(const std::shared_ptr<VehiclesResponse>& items,
                          const std::shared_ptr<APIResponse>& response, ResponseKind kind);
};
