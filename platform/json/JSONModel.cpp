#include "platform/json/JSONModel.h"

#include "platform/foundation/Numbers.h"
#include "platform/json/JSONDocument.h"
#include "platform/json/JSONElement.h"
#include "platform/json/JSONField.h"

#include <cstdint>
#include <cstring>
#include <vector>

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

using simdjson::dom::element_type;

// Failures are built as "<key path>: <problem>"; a problem of the value itself starts with ": "
// until a caller puts the key in front of it.
void prefixKey(std::string_view key, std::string& failure) {
    std::string path(key);
    if (!failure.empty() && failure.front() != ':' && failure.front() != '[')
        path += '.';
    failure.insert(0, path);
}

void prefixListIndex(size_t index, std::string& failure) {
    const bool hasPath = !failure.empty() && failure.front() != ':';
    failure.insert(0, "[" + std::to_string(index) + "]" + (hasPath ? "." : ""));
}

// The member of an object under each field's key. A key that appears more than once counts with
// its last value, as general JSON readers take it.
class FieldValues {
public:
    static constexpr size_t kMaximumFields = 256;

    FieldValues(std::span<const JSONField> fields, const simdjson::dom::object& object) : m_fields(fields) {
        if (fields.size() > kInline)
            m_more.resize(fields.size());
        size_t expected = 0;
        for (const auto member : object) {
            // Answers usually list their keys in the order of the table: look there first.
            size_t index =
                expected < fields.size() && fields[expected].key == member.key ? expected : find(member.key);
            if (index == fields.size())
                continue;
            store(index, member.value);
            m_present[index / 64] |= uint64_t{1} << (index % 64);
            expected = index + 1;
        }
    }

    bool present(size_t index) const { return (m_present[index / 64] >> (index % 64)) & 1; }
    simdjson::dom::element value(size_t index) const {
        if (index >= kInline)
            return m_more[index];
        simdjson::dom::element element;
        std::memcpy(static_cast<void*>(&element), m_inline + index * sizeof element, sizeof element);
        return element;
    }

    // Required keys are checked before anything else, so a missing one is what a failure reports.
    bool missingRequiredKey(std::string& failure) const {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].presence == JSONPresence::Required && !present(i)) {
                failure = std::string(m_fields[i].key) + ": required key missing";
                return true;
            }
        }
        return false;
    }

private:
    static constexpr size_t kInline = 32;

    size_t find(std::string_view key) const {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].key == key)
                return i;
        }
        return m_fields.size();
    }
    void store(size_t index, const simdjson::dom::element& element) {
        if (index >= kInline)
            m_more[index] = element;
        else
            std::memcpy(m_inline + index * sizeof element, static_cast<const void*>(&element),
                        sizeof element);
    }

    std::span<const JSONField> m_fields;
    // Left unset: only the slots of present keys are written and read, and records are many.
    alignas(simdjson::dom::element) unsigned char m_inline[kInline * sizeof(simdjson::dom::element)];
    std::vector<simdjson::dom::element> m_more;
    // Presence bits; mapFields refuses tables of more fields than they hold.
    uint64_t m_present[kMaximumFields / 64] = {};
};

} // namespace

bool mapFields(JSONModel& record, std::span<const JSONField> fields, const JSONValue& value,
               std::string& failure) {
    simdjson::dom::object object;
    if (element(value).get_object().get(object) != simdjson::SUCCESS) {
        failure = ": not a JSON object";
        return false;
    }
    if (fields.size() > FieldValues::kMaximumFields) {
        failure = ": record too large for the mapper";
        return false;
    }
    const FieldValues values(fields, object);
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto& field = fields[i];
        if (!values.present(i) || values.value(i).is_null()) {
            if (field.presence == JSONPresence::Optional)
                continue;
            if (!values.missingRequiredKey(failure))
                failure = std::string(field.key) + ": required value is null";
            return false;
        }
        switch (field.read(record, json_detail::value(values.value(i)), failure)) {
        case JSONReadOutcome::Filled:
            break;
        case JSONReadOutcome::RecordFailed:
            if (field.presence == JSONPresence::Optional) {
                failure.clear();
                break;
            }
            [[fallthrough]];
        case JSONReadOutcome::Invalid:
            if (values.missingRequiredKey(failure))
                return false;
            prefixKey(field.key, failure);
            return false;
        }
    }
    return true;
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

JSONReadOutcome readInteger(const JSONValue& value, int64_t& out, std::string& failure) {
    const auto number = element(value);
    switch (number.type()) {
    case element_type::INT64:
        out = number.get_int64().value_unsafe();
        return JSONReadOutcome::Filled;
    case element_type::UINT64:
        // Only integers that do not fit a signed 64-bit integer are read as unsigned.
        failure = ": integer beyond 64 bits";
        return JSONReadOutcome::Invalid;
    case element_type::DOUBLE:
        // Also integers too large for 64 bits arrive as floating-point numbers.
        failure = ": not an integer";
        return JSONReadOutcome::Invalid;
    default:
        failure = std::string(": expected an integer, found ") + typeName(number.type());
        return JSONReadOutcome::Invalid;
    }
}

JSONReadOutcome readText(const JSONValue& value, std::string& out, std::string& failure) {
    const auto text = element(value);
    switch (text.type()) {
    case element_type::STRING:
        out = text.get_string().value_unsafe();
        return JSONReadOutcome::Filled;
    case element_type::INT64:
        out = numberToText(text.get_int64().value_unsafe());
        return JSONReadOutcome::Filled;
    case element_type::UINT64:
        out = numberToText(text.get_uint64().value_unsafe());
        return JSONReadOutcome::Filled;
    case element_type::DOUBLE:
        out = numberToText(text.get_double().value_unsafe());
        return JSONReadOutcome::Filled;
    default:
        failure = std::string(": expected a text, found ") + typeName(text.type());
        return JSONReadOutcome::Invalid;
    }
}

JSONReadOutcome readText(const JSONValue& value, ShortText& out, std::string& failure) {
    const auto text = element(value);
    if (text.type() == element_type::STRING) {
        out = text.get_string().value_unsafe();
        return JSONReadOutcome::Filled;
    }
    // Numbers are written as texts as they are for every other text field.
    std::string written;
    const auto outcome = readText(value, written, failure);
    if (outcome == JSONReadOutcome::Filled)
        out = written;
    return outcome;
}

JSONReadOutcome readList(const JSONValue& value, const ListReader& reader, std::string& failure) {
    simdjson::dom::array array;
    if (element(value).get_array().get(array) != simdjson::SUCCESS) {
        failure = ": not an array";
        return JSONReadOutcome::Invalid;
    }
    reader.begin(reader.context, array.size());
    size_t index = 0;
    for (const auto item : array) {
        // One element that does not map fails the whole list.
        if (!reader.element(reader.context, json_detail::value(item), failure)) {
            prefixListIndex(index, failure);
            return JSONReadOutcome::Invalid;
        }
        ++index;
    }
    return JSONReadOutcome::Filled;
}

ErrorPtr mappingError(const std::string& failure) {
    std::string where = failure;
    if (where.starts_with(": "))
        where.erase(0, 2);
    return std::make_shared<Error>(kJSONModelErrorDomain, kJSONModelErrorMapping,
                                   "The JSON does not fit the record (" + where + ")");
}

std::shared_ptr<const JSONDocument> documentOf(const json& value, ErrorPtr& error) {
    std::string text;
    try {
        text = value.dump();
    } catch (const json::exception&) {
        error = std::make_shared<Error>(kJSONModelErrorDomain, kJSONModelErrorInvalidJSON,
                                        "The value cannot be written as JSON");
        return nullptr;
    }
    return JSONDocument::parse(text, error);
}

} // namespace json_detail

} // namespace platform
