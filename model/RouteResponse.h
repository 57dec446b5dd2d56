#pragma once

#include "model/APIResponse.h"
#include "model/RouteItem.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

// The answer for one day's route of a vehicle; `total` is the number of route entries of the day.
// The route screen merges the answer into an envelope of its own.
class RouteResponse : public platform::JSONMapped<RouteResponse, APIResponse> {
public:
    std::optional<std::vector<std::shared_ptr<RouteItem>>> route;

    static const ModelClass modelClass;

    // Valid when the list is there (an empty list counts) and the service reports success.
    bool isValidResponse() const override;

    // A new envelope that is loading: an empty list and `total` 1, so one loading row shows.
    static std::shared_ptr<RouteResponse> initForLoading();
    // Takes the page's `total` and appends its items (shared, not copied) to those held.
    void nextResult(const RouteResponse& page);
    // Ends loading: `total` becomes the number of items held, so no further page is asked for.
    void onError();

    static std::span<const platform::JSONField> jsonFields();
};
