/*
 * Maps the service-data answer and drives the tab's own envelope: it is valid only with the info
 * record and a passing base check, and starts at one loading row from initForLoading. nextResult
 * then sets six rows, and onError sets none.
 */
#include "model/InfoResponse.h"

#include <array>

namespace {
constexpr int64_t kInfoRowCount = 6; // the service-data tab's rows
}

const ModelClass InfoResponse::modelClass = &mapEnvelope<InfoResponse>;

bool InfoResponse::isValidResponse() const {
    return info != nullptr && APIResponse::isValidResponse();
}

std::shared_ptr<InfoResponse> InfoResponse::initForLoading() {
    auto envelope = std::make_shared<InfoResponse>();
    envelope->total = 1;
    return envelope;
}

void InfoResponse::nextResult(const InfoResponse& answer) {
    total = kInfoRowCount;
    info = answer.info;
}

void InfoResponse::onError() {
    total = 0;
}

std::span<const platform::JSONField> InfoResponse::jsonFields() {
    static constexpr std::array fields{
        platform::field<&InfoResponse::info>("info", platform::JSONPresence::Required),
    };
    return fields;
}
