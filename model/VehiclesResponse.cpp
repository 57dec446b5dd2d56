/*
 * Maps one page of the account's vehicles and merges pages into a list screen's envelope,
 * appending and counting through list_paging.
 */
#include "model/VehiclesResponse.h"

#include "model/ListPaging.h"

#include <array>

const ModelClass VehiclesResponse::modelClass = &mapEnvelope<VehiclesResponse>;

bool VehiclesResponse::isValidResponse() const {
    return vehicles.has_value() && APIResponse::isValidResponse();
}

std::shared_ptr<VehiclesResponse> VehiclesResponse::initForLoading() {
    auto envelope = std::make_shared<VehiclesResponse>();
    // An empty list rather than none, so the first page appends to it and the count starts at
    // zero.
    envelope->vehicles.emplace();
    envelope->total = 1;
    return envelope;
}

void VehiclesResponse::nextResult(const VehiclesResponse& page) {
    total = page.total;
    vehicles = list_paging::appended(vehicles, page.vehicles);
}

void VehiclesResponse::onError() {
    // For example, with 30 held and a total of 75, a failure sets the total to 30, equal to the
    // count held.
    total = list_paging::count(vehicles);
}

std::span<const platform::JSONField> VehiclesResponse::jsonFields() {
    static constexpr std::array fields{
        platform::field<&VehiclesResponse::vehicles>("vehicles", platform::JSONPresence::Optional),
    };
    return fields;
}
