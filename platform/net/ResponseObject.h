#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace platform {

class JSONDocument;

// The answer object of a request operation: nothing, the raw bytes of the body, or the decoded
// JSON value (an object or an array). Copies share the one immutable value.
class ResponseObject {
public:
    ResponseObject() = default;
    static ResponseObject data(std::shared_ptr<const std::string> bytes);
    static ResponseObject data(std::string bytes);
    static ResponseObject json(std::shared_ptr<const JSONDocument> document);

    bool isNothing() const { return !m_data && !m_json; }
    bool isData() const { return m_data != nullptr; }
    bool isJSON() const { return m_json != nullptr; }
    explicit operator bool() const { return !isNothing(); }

    // The bytes of a data object; throws std::logic_error for another kind.
    const std::string& dataValue() const;
    // The decoded document of a JSON object, as the mapper reads it; throws std::logic_error for
    // another kind.
    const JSONDocument& jsonDocument() const;
    // The JSON value rebuilt as nlohmann::json (slow: for tests and diagnostics); throws
    // std::logic_error for another kind.
    nlohmann::json jsonValue() const;

private:
    std::shared_ptr<const std::string> m_data;
    std::shared_ptr<const JSONDocument> m_json;
};

} // namespace platform
