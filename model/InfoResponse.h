#pragma once

#include "model/APIResponse.h"
#include "model/Info.h"

#include <memory>
#include <span>

// The answer for the service data of one vehicle. The service-data tab loads it into an envelope of
// its own, whose `total` is the number of rows that the tab shows.
class InfoResponse : public platform::JSONMapped<InfoResponse, APIResponse> {
public:
    std::shared_ptr<Info> info;

    static const ModelClass modelClass;

    // Valid when the record is there and the service reports success.
    bool isValidResponse() const override;

    // A new envelope that is loading: no record and `total` 1, so one loading row shows.
    static std::shared_ptr<InfoResponse> initForLoading();
    // Takes the answer's record; `total` becomes the number of rows that show it.
    void nextResult(const InfoResponse& answer);
    // Ends loading with no rows at all.
    void onError();

    static std::span<const platform::JSONField> jsonFields();
};
