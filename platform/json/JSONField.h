#pragma once

#include "platform/foundation/ShortText.h"
#include "platform/json/JSONDocument.h"
#include "platform/json/RecordArena.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class JSONModel;

enum class JSONPresence { Required, Optional };

// The kind of a stored field follows from the type of its member:
//   Integer     int64_t
//   Text        std::string, or std::optional<std::string> where "no text" must be told apart, or
//               ShortText for the texts of records that come in great numbers
//   Record      std::shared_ptr<X> for a mapped class X
//   RecordList  std::vector<std::shared_ptr<X>>, or std::optional<...> of it where "no list" and
//               "an empty list" differ
enum class JSONFieldKind { Integer, Text, Record, RecordList };

// What came of filling a field from a JSON value that is present and not null.
enum class JSONReadOutcome {
    Filled,
    RecordFailed, // the value does not map as the field's record: an optional field stays empty
    Invalid,      // the value cannot fill the field: the whole mapping fails
};

// One stored field of a mapped class: its name, its JSON key (the key map is simply another key
// here), its kind, whether the JSON must carry it, and how the member is read and written.
struct JSONField {
    std::string_view name;
    std::string_view key;
    JSONFieldKind kind;
    JSONPresence presence;
    // Fills the member from a present, non-null value; on failure says why in `failure`.
    JSONReadOutcome (*read)(JSONModel& record, const JSONValue& value, std::string& failure);
    // Puts the member's value into `out`; false when the member holds no value.
    bool (*write)(const JSONModel& record, nlohmann::json& out);
};

namespace json_detail {

// Fills `record` field by field from `value`; false with the reason (a key path and a problem)
// when the value does not map. Never throws for any JSON value.
bool mapFields(JSONModel& record, std::span<const JSONField> fields, const JSONValue& value,
               std::string& failure);
nlohmann::json writeFields(const JSONModel& record, std::span<const JSONField> fields);

JSONReadOutcome readInteger(const JSONValue& value, int64_t& out, std::string& failure);
JSONReadOutcome readText(const JSONValue& value, std::string& out, std::string& failure);
JSONReadOutcome readText(const JSONValue& value, ShortText& out, std::string& failure);

// Reads a list: `begin` gets the number of elements, then `element` each element in order; an
// element it refuses fails the whole list, and so does a value that is no array.
struct ListReader {
    void* context;
    void (*begin)(void* context, size_t count);
    bool (*element)(void* context, const JSONValue& value, std::string& failure);
};
JSONReadOutcome readList(const JSONValue& value, const ListReader& reader, std::string& failure);

template <class T> struct Member;
template <class Owner, class Value> struct Member<Value Owner::*> {
    using OwnerType = Owner;
    using ValueType = Value;
};

// How a member of each supported type is read from and written to JSON.
template <class V> struct Slot;

template <> struct Slot<int64_t> {
    static constexpr JSONFieldKind kind = JSONFieldKind::Integer;
    static JSONReadOutcome read(const JSONValue& value, int64_t& out, std::string& failure) {
        return readInteger(value, out, failure);
    }
    static bool write(const int64_t& in, nlohmann::json& out) {
        out = in;
        return true;
    }
};

template <> struct Slot<std::string> {
    static constexpr JSONFieldKind kind = JSONFieldKind::Text;
    static JSONReadOutcome read(const JSONValue& value, std::string& out, std::string& failure) {
        return readText(value, out, failure);
    }
    static bool write(const std::string& in, nlohmann::json& out) {
        out = in;
        return true;
    }
};

template <> struct Slot<ShortText> {
    static constexpr JSONFieldKind kind = JSONFieldKind::Text;
    static JSONReadOutcome read(const JSONValue& value, ShortText& out, std::string& failure) {
        return readText(value, out, failure);
    }
    static bool write(const ShortText& in, nlohmann::json& out) {
        out = in.str();
        return true;
    }
};

template <> struct Slot<std::optional<std::string>> {
    static constexpr JSONFieldKind kind = JSONFieldKind::Text;
    static JSONReadOutcome read(const JSONValue& value, std::optional<std::string>& out,
                                std::string& failure) {
        std::string text;
        const auto outcome = readText(value, text, failure);
        if (outcome == JSONReadOutcome::Filled)
            out = std::move(text);
        return outcome;
    }
    static bool write(const std::optional<std::string>& in, nlohmann::json& out) {
        if (!in)
            return false;
        out = *in;
        return true;
    }
};

template <class X> struct Slot<std::shared_ptr<X>> {
    static constexpr JSONFieldKind kind = JSONFieldKind::Record;
    static JSONReadOutcome read(const JSONValue& value, std::shared_ptr<X>& out, std::string& failure) {
        auto record = makeRecord<X>();
        if (!mapFields(*record, X::allJSONFields(), value, failure))
            return JSONReadOutcome::RecordFailed;
        out = std::move(record);
        return JSONReadOutcome::Filled;
    }
    static bool write(const std::shared_ptr<X>& in, nlohmann::json& out) {
        if (!in)
            return false;
        out = writeFields(*in, X::allJSONFields());
        return true;
    }
};

template <class X> struct Slot<std::vector<std::shared_ptr<X>>> {
    static constexpr JSONFieldKind kind = JSONFieldKind::RecordList;
    static JSONReadOutcome read(const JSONValue& value, std::vector<std::shared_ptr<X>>& out,
                                std::string& failure) {
        struct Context {
            std::vector<std::shared_ptr<X>> items;
            std::span<const JSONField> fields = X::allJSONFields();
        } context;
        const ListReader reader{
            &context,
            [](void* c, size_t count) { static_cast<Context*>(c)->items.reserve(count); },
            [](void* c, const JSONValue& element, std::string& failure) {
                auto& list = *static_cast<Context*>(c);
                auto record = makeRecord<X>();
                if (!mapFields(*record, list.fields, element, failure))
                    return false;
                list.items.push_back(std::move(record));
                return true;
            },
        };
        const auto outcome = readList(value, reader, failure);
        if (outcome == JSONReadOutcome::Filled)
            out = std::move(context.items);
        return outcome;
    }
    static bool write(const std::vector<std::shared_ptr<X>>& in, nlohmann::json& out) {
        out = nlohmann::json::array();
        auto& array = out.get_ref<nlohmann::json::array_t&>();
        array.reserve(in.size());
        for (const auto& item : in) {
            if (item)
                array.push_back(writeFields(*item, X::allJSONFields()));
            else
                array.emplace_back(nullptr);
        }
        return true;
    }
};

template <class X> struct Slot<std::optional<std::vector<std::shared_ptr<X>>>> {
    using List = std::vector<std::shared_ptr<X>>;
    static constexpr JSONFieldKind kind = JSONFieldKind::RecordList;
    static JSONReadOutcome read(const JSONValue& value, std::optional<List>& out, std::string& failure) {
        List items;
        const auto outcome = Slot<List>::read(value, items, failure);
        if (outcome == JSONReadOutcome::Filled)
            out = std::move(items);
        return outcome;
    }
    static bool write(const std::optional<List>& in, nlohmann::json& out) {
        return in ? Slot<List>::write(*in, out) : false;
    }
};

template <auto M> struct FieldOps {
    using Owner = typename Member<decltype(M)>::OwnerType;
    using Value = typename Member<decltype(M)>::ValueType;
    static constexpr JSONFieldKind kind = Slot<Value>::kind;

    static JSONReadOutcome read(JSONModel& record, const JSONValue& value, std::string& failure) {
        return Slot<Value>::read(value, static_cast<Owner&>(record).*M, failure);
    }
    static bool write(const JSONModel& record, nlohmann::json& out) {
        return Slot<Value>::write(static_cast<const Owner&>(record).*M, out);
    }
};

} // namespace json_detail

// A stored field whose JSON key differs from its name: field<&Info::vehicle>("vehicle", "auto").
template <auto M>
constexpr JSONField field(std::string_view name, std::string_view key,
                          JSONPresence presence = JSONPresence::Required) {
    using Ops = json_detail::FieldOps<M>;
    return JSONField{name, key, Ops::kind, presence, &Ops::read, &Ops::write};
}

// A stored field under the JSON key of its own name: field<&Vehicle::name>("name").
template <auto M>
constexpr JSONField field(std::string_view name, JSONPresence presence = JSONPresence::Required) {
    return field<M>(name, name, presence);
}

} // namespace platform
