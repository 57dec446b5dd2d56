/*
 * Maps a day's route and merges its pages into a screen's own envelope, appending and counting
 * through list_paging.
 */
#include "model/RouteResponse.h"

#include "model/ListPaging.h"

#include <array>

const ModelClass RouteResponse::modelClass = &mapEnvelope<RouteResponse>;

bool RouteResponse::isValidResponse() const {
    return route.has_value() && APIResponse::isValidResponse();
}

std::shared_ptr<RouteResponse> RouteResponse::initForLoading() {
    auto envelope = std::make_shared<RouteResponse>();
    // The list exists before any page arrives, so the first page appends to it and the envelope
    // counts as holding a list.
    envelope->route.emplace();
    envelope->total = 1;
    return envelope;
}

void RouteResponse::nextResult(const RouteResponse& page) {
    // The latest page's total replaces the old one; for example, 20 held plus a page of 20
    // reporting 45 gives 40 held and a total of 45.
    total = page.total;
    route = list_paging::appended(route, page.route);
}

void RouteResponse::onError() {
    total = list_paging::count(route);
}

std::span<const platform::JSONField> RouteResponse::jsonFields() {
    static constexpr std::array fields{
        platform::field<&RouteResponse::route>("route", platform::JSONPresence::Optional),
    };
    return fields;
}
