#pragma once

#include "model/APIResponse.h"
#include "model/Vehicle.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

// The answer for one page of the account's vehicles; `total` is the number of vehicles of the
// account. A list screen merges the pages into an envelope of its own.
class VehiclesResponse : public platform::JSONMapped<VehiclesResponse, APIResponse> {
public:
    std::optional<std::vector<std::shared_ptr<Vehicle>>> vehicles;

    static const ModelClass modelClass;

    // Valid when the list is there (an empty list counts) and the service reports success.
    bool isValidResponse() const override;

    // A new envelope that is loading: an empty list and `total` 1, so one loading row shows.
    static std::shared_ptr<VehiclesResponse> initForLoading();
    // Takes the page's `total` and appends its items (shared, not copied) to those held.
    void nextResult(const VehiclesResponse& page);
    // Ends loading: `total` becomes the number of items held, so no further page is asked for.
    void onError();

    static std::span<const platform::JSONField> jsonFields();
};
