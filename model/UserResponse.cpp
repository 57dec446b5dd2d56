/*
 * Maps the account answer and drives the page's own envelope: initForLoading shows one loading
 * row, nextResult takes the user record and sets ten rows, and onError sets none. It is valid only
 * with the user record.
 */
#include "model/UserResponse.h"

#include <array>

namespace {
constexpr int64_t kUserRowCount = 10; // the account page's rows
}

const ModelClass UserResponse::modelClass = &mapEnvelope<UserResponse>;

bool UserResponse::isValidResponse() const {
    return user != nullptr && APIResponse::isValidResponse();
}

std::shared_ptr<UserResponse> UserResponse::initForLoading() {
    auto envelope = std::make_shared<UserResponse>();
    envelope->total = 1;
    return envelope;
}

void UserResponse::nextResult(const UserResponse& answer) {
    total = kUserRowCount;
    user = answer.user;
}

void UserResponse::onError() {
    total = 0;
}

std::span<const platform::JSONField> UserResponse::jsonFields() {
    static constexpr std::array fields{
        platform::field<&UserResponse::user>("user", platform::JSONPresence::Optional),
    };
    return fields;
}
