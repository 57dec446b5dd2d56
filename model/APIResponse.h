#pragma once

#include "model/APIError.h"
#include "model/APIModel.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class APIResponse;

// The envelope class that a caller names for the answer of a request: maps the decoded JSON
// answer onto a new envelope of that class, or gives a mapping error. Each envelope class offers
// its own as `modelClass` (`LiveResponse::modelClass`); no class at all is nullptr.
class ModelClass {
public:
    using Map = platform::JSONMapping<APIResponse> (*)(const platform::JSONValue& answer);

    constexpr ModelClass() = default;
    constexpr ModelClass(std::nullptr_t) {}
    constexpr ModelClass(Map map) : m_map(map) {}

    // Calling the null class is a programming error.
    platform::JSONMapping<APIResponse> operator()(const platform::JSONValue& answer) const {
        return m_map(answer);
    }
    // A value built in code (tests, tools), mapped as the same answer read from the wire would be.
    platform::JSONMapping<APIResponse> operator()(const nlohmann::json& answer) const;

    explicit operator bool() const { return m_map != nullptr; }
    friend bool operator==(const ModelClass&, const ModelClass&) = default;
    friend bool operator==(const ModelClass& modelClass, std::nullptr_t) { return !modelClass.m_map; }

private:
    Map m_map = nullptr;
};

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
template <class Envelope> platform::JSONMapping<APIResponse> mapEnvelope(const platform::JSONValue& answer) {
    return Envelope::fromJSON(answer);
}
