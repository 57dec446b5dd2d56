#pragma once

#include "model/APIModel.h"

#include <span>
#include <string>

// The result of a login: the bearer token of the new session and its type.
class Token : public platform::JSONMapped<Token, APIModel> {
public:
    std::string access_token;
    std::string token_type;

    const std::string& accessToken() const { return access_token; }
    const std::string& tokenType() const { return token_type; }

    static std::span<const platform::JSONField> jsonFields();
};
