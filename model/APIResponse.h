#pragma once

#include "model/APIError.h"
#include "model/APIModel.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <span>

class APIResponse;

// The envelope class that a caller names for the answer of a request: maps the decoded JSON
// answer onto a new envelope of that class, or gives a mapping error. Each envelope class offers
// its own as `modelClass` (`LiveResponse::modelClass`); no class at all is a null value.
using ModelClass = platform::JSONMapping<APIResponse> (*)(const nlohmann::json& answer);

// The envelope of every answer: a count, the service's status and, in the subclasses, one payload.
class APIResponse : public platform::JSONMapped<APIResponse, APIModel> {
public:
    int64_t total = 0;
    std::shared_ptr<APIError> error;

    static const ModelClass modelClass;

    virtual bool isValidResponse() const;

    static std::span<const platform::JSONField> jsonFields();
};

// The model class of an envelope class.
template <class Envelope> platform::JSONMapping<APIResponse> mapEnvelope(const nlohmann::json& answer) {
    return Envelope::fromJSON(answer);
}
