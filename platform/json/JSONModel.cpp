#include "platform/json/JSONModel.h"

#include "platform/foundation/Numbers.h"
#include "platform/json/JSONField.h"

#include <limits>

namespace platform {

using nlohmann::json;

std::string JSONModel::toJSONString() const {
    try {
        // Texts that are not valid UTF-8 are written with replacement characters rather than
        // failing the whole record.
        return toJSON().dump(-1, ' ', false, json::error_handler_t::replace);
    } catch (const json::exception&) {
        return {};
    }
}

namespace json_detail {

namespace {

// Failures are built as "<key path>: <problem>"; a problem of the value itself starts with ": "
// until a caller puts the key in front of it.
void prefixKey(std::string_view key, std::string& failure) {
    std::string path(key);
    if (!failure.empty() && failure.front() != ':' && failure.front() != '[')
        path += '.';
    failure.insert(0, path);
}

// Required keys are checked before anything else, so a missing one is what a failure reports.
bool missingRequiredKey(std::span<const JSONField> fields, const json::object_t& object,
                        std::string& failure) {
    for (const auto& field : fields) {
        if (field.presence == JSONPresence::Required && object.find(field.key) == object.end()) {
            failure = std::string(field.key) + ": required key missing";
            return true;
        }
    }
    return false;
}

} // namespace

bool mapFields(JSONModel& record, std::span<const JSONField> fields, const json& value,
               std::string& failure) {
    const auto* object = value.get_ptr<const json::object_t*>();
    if (!object) {
        failure = ": not a JSON object";
        return false;
    }
    for (const auto& field : fields) {
        const auto it = object->find(field.key);
        if (it == object->end() || it->second.is_null()) {
            if (field.presence == JSONPresence::Optional)
                continue;
            if (!missingRequiredKey(fields, *object, failure))
                failure = std::string(field.key) + ": required value is null";
            return false;
        }
        switch (field.read(record, it->second, failure)) {
        case JSONReadOutcome::Filled:
            break;
        case JSONReadOutcome::RecordFailed:
            if (field.presence == JSONPresence::Optional) {
                failure.clear();
                break;
            }
            [[fallthrough]];
        case JSONReadOutcome::Invalid:
            if (missingRequiredKey(fields, *object, failure))
                return false;
            prefixKey(field.key, failure);
            return false;
        }
    }
    return true;
}

bool mapRecord(JSONModel& record, std::span<const JSONField> fields, const json& value,
               std::string& failure) {
    try {
        return mapFields(record, fields, value, failure);
    } catch (const json::exception& exception) {
        failure = std::string(": ") + exception.what();
        return false;
    }
}

json writeFields(const JSONModel& record, std::span<const JSONField> fields) {
    json result = json::object();
    auto& object = result.get_ref<json::object_t&>();
    for (const auto& field : fields) {
        json value;
        if (field.write(record, value))
            object.insert_or_assign(std::string(field.key), std::move(value));
        else if (field.presence == JSONPresence::Required)
            object.insert_or_assign(std::string(field.key), nullptr);
    }
    return result;
}

JSONReadOutcome readInteger(const json& value, int64_t& out, std::string& failure) {
    switch (value.type()) {
    case json::value_t::number_integer:
        out = *value.get_ptr<const json::number_integer_t*>();
        return JSONReadOutcome::Filled;
    case json::value_t::number_unsigned: {
        const auto number = *value.get_ptr<const json::number_unsigned_t*>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            failure = ": integer beyond 64 bits";
            return JSONReadOutcome::Invalid;
        }
        out = static_cast<int64_t>(number);
        return JSONReadOutcome::Filled;
    }
    case json::value_t::number_float:
        // Also integers too large for 64 bits arrive as floating-point numbers.
        failure = ": not an integer";
        return JSONReadOutcome::Invalid;
    default:
        failure = std::string(": expected an integer, found ") + value.type_name();
        return JSONReadOutcome::Invalid;
    }
}

JSONReadOutcome readText(const json& value, std::string& out, std::string& failure) {
    switch (value.type()) {
    case json::value_t::string:
        out = *value.get_ptr<const json::string_t*>();
        return JSONReadOutcome::Filled;
    case json::value_t::number_integer:
        out = numberToText(static_cast<int64_t>(*value.get_ptr<const json::number_integer_t*>()));
        return JSONReadOutcome::Filled;
    case json::value_t::number_unsigned:
        out = numberToText(static_cast<uint64_t>(*value.get_ptr<const json::number_unsigned_t*>()));
        return JSONReadOutcome::Filled;
    case json::value_t::number_float:
        out = numberToText(static_cast<double>(*value.get_ptr<const json::number_float_t*>()));
        return JSONReadOutcome::Filled;
    default:
        failure = std::string(": expected a text, found ") + value.type_name();
        return JSONReadOutcome::Invalid;
    }
}

JSONReadOutcome notAnArray(std::string& failure) {
    failure = ": not an array";
    return JSONReadOutcome::Invalid;
}

void prefixListIndex(size_t index, std::string& failure) {
    const bool hasPath = !failure.empty() && failure.front() != ':';
    failure.insert(0, "[" + std::to_string(index) + "]" + (hasPath ? "." : ""));
}

ErrorPtr mappingError(const std::string& failure) {
    std::string where = failure;
    if (where.starts_with(": "))
        where.erase(0, 2);
    return std::make_shared<Error>(kJSONModelErrorDomain, kJSONModelErrorMapping,
                                   "The JSON does not fit the record (" + where + ")");
}

json parseText(std::string_view text, ErrorPtr& error) {
    try {
        auto value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (!value.is_discarded())
            return value;
    } catch (const json::exception&) {
    }
    error = std::make_shared<Error>(kJSONModelErrorDomain, kJSONModelErrorInvalidJSON,
                                    "The text is not valid JSON");
    return nullptr;
}

} // namespace json_detail

} // namespace platform
