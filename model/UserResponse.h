#pragma once

#include "model/APIResponse.h"
#include "model/User.h"

#include <memory>
#include <span>

// The answer for the account holder's details. The account page loads it into an envelope of its
// own, whose `total` is the number of rows that the page shows.
class UserResponse : public platform::JSONMapped<UserResponse, APIResponse> {
public:
    std::shared_ptr<User> user;

    static const ModelClass modelClass;

    // Valid when the record is there and the service reports success.
    bool isValidResponse() const override;

    // A new envelope that is loading: no record and `total` 1, so one loading row shows.
    static std::shared_ptr<UserResponse> initForLoading();
    // Takes the answer's record; `total` becomes the number of rows that show it.
    void nextResult(const UserResponse& answer);
    // Ends loading with no rows at all.
    void onError();

    static std::span<const platform::JSONField> jsonFields();
};
