#pragma once

#include "model/APIResponse.h"
#include "model/Token.h"

#include <memory>
#include <span>

// The answer of a login.
class TokenResponse : public platform::JSONMapped<TokenResponse, APIResponse> {
public:
    std::shared_ptr<Token> token;

    static const ModelClass modelClass;

    // Valid when the payload is there and the service reports success.
    bool isValidResponse() const override;

    static std::span<const platform::JSONField> jsonFields();
};
