/*
 * Builds answer objects that hold either shared bytes or a shared decoded JSON document, never
 * both, and reads them back, throwing std::logic_error when the requested kind is absent.
 */
#include "platform/net/ResponseObject.h"

#include "platform/json/JSONDocument.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace platform {

ResponseObject ResponseObject::data(std::shared_ptr<const std::string> bytes) {
    ResponseObject object;
    object.m_data = std::move(bytes);
    return object;
}

ResponseObject ResponseObject::data(std::string bytes) {
    return data(std::make_shared<const std::string>(std::move(bytes)));
}

ResponseObject ResponseObject::json(std::shared_ptr<const JSONDocument> document) {
    ResponseObject object;
    object.m_json = std::move(document);
    return object;
}

const std::string& ResponseObject::dataValue() const {
    if (!m_data)
        throw std::logic_error("the answer object holds no bytes");
    return *m_data;
}

const JSONDocument& ResponseObject::jsonDocument() const {
    if (!m_json)
        throw std::logic_error("the answer object holds no JSON value");
    return *m_json;
}

// Goes through jsonDocument, so a non-JSON object throws before any conversion; the whole tree is
// rebuilt on every call.
nlohmann::json ResponseObject::jsonValue() const {
    return jsonDocument().root().toNlohmann();
}

} // namespace platform
