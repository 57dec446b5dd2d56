#pragma once

#include "model/APIModel.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The status object of every answer: the service's code (200 for success) and its message.
class APIError : public platform::JSONMapped<APIError, APIModel> {
public:
    int64_t code = 0;
    std::string message; // JSON key "description"

    static std::shared_ptr<APIError> initWithCode(int64_t code, std::string message);

    static std::span<const platform::JSONField> jsonFields();
};
