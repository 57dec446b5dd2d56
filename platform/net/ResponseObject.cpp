#include "platform/net/ResponseObject.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace platform {

ResponseObject ResponseObject::data(std::string bytes) {
    ResponseObject object;
    object.m_data = std::make_shared<const std::string>(std::move(bytes));
    return object;
}

ResponseObject ResponseObject::json(nlohmann::json value) {
    ResponseObject object;
    object.m_json = std::make_shared<const nlohmann::json>(std::move(value));
    return object;
}

const std::string& ResponseObject::dataValue() const {
    if (!m_data)
        throw std::logic_error("the answer object holds no bytes");
    return *m_data;
}

const nlohmann::json& ResponseObject::jsonValue() const {
    if (!m_json)
        throw std::logic_error("the answer object holds no JSON value");
    return *m_json;
}

} // namespace platform
