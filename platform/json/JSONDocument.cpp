#include "platform/json/JSONDocument.h"

#include "platform/json/JSONElement.h"
#include "platform/json/JSONModel.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace platform {

struct JSONDocument::Storage {
    simdjson::dom::document document;
    simdjson::dom::element root;
};

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A thread keeps its decoder's buffers for texts up to this size; a larger text gets a decoder of
// its own that goes with it, so one big answer does not hold memory for the life of the thread.
constexpr size_t kRetainedCapacity = 8u << 20;
constexpr size_t kInitialCapacity = 64u << 10;

ErrorPtr invalidJSONError() {
    return std::make_shared<Error>(kJSONModelErrorDomain, kJSONModelErrorInvalidJSON,
                                   "The text is not valid JSON");
}

// The decoder library chooses its implementation on first use and keeps it in statics that go at
// exit. Chosen here, before main, they go only after the worker pool, made later, has stopped, so
// an answer still being decoded at exit never finds them gone.
[[maybe_unused]] const bool kImplementationChosen = [] {
    simdjson::dom::parser parser;
    return parser.allocate(kInitialCapacity) == simdjson::SUCCESS;
}();

std::optional<simdjson::dom::parser> makeParser(size_t capacity) {
    std::optional<simdjson::dom::parser> parser(std::in_place);
    if (parser->allocate(capacity, JSONDocument::kMaximumNestingDepth) != simdjson::SUCCESS)
        return std::nullopt;
    return parser;
}

// Decodes into the storage; the bytes behind `text` must stay readable for kPadding bytes unless
// `copy` is set.
simdjson::error_code decode(std::string_view text, bool copy, JSONDocument::Storage& storage) {
    thread_local std::optional<simdjson::dom::parser> retained;
    std::optional<simdjson::dom::parser> own;
    simdjson::dom::parser* parser = nullptr;
    if (text.size() <= kRetainedCapacity) {
        if (!retained)
            retained = makeParser(kInitialCapacity);
        parser = retained ? &*retained : nullptr;
    } else {
        own = makeParser(text.size());
        parser = own ? &*own : nullptr;
    }
    if (!parser)
        return simdjson::MEMALLOC;
    return parser->parse_into_document(storage.document, text.data(), text.size(), copy).get(storage.root);
}

// Deepest nesting of brackets and braces outside strings.
size_t nestingDepth(std::string_view text) {
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// Text whose only fault for the fast decoder is a number beyond 64 bits: such a number is read as
// the nearest double, as a general JSON reader does, so the answer maps as it always has (refused
// in an integer field, its text in a text field, ignored under an unknown key).
std::unique_ptr<JSONDocument::Storage> decodeWideNumbers(std::string_view text) {
    // A NUL byte is never JSON; the general reader would take it for the end of the text.
    if (text.find('\0') != std::string_view::npos || nestingDepth(text) > JSONDocument::kMaximumNestingDepth)
        return nullptr;
    std::string rewritten;
    try {
        const auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded())
            return nullptr;
        rewritten = value.dump();
    } catch (const nlohmann::json::exception&) {
        return nullptr;
    }
    auto storage = std::make_unique<JSONDocument::Storage>();
    if (decode(rewritten, /*copy=*/true, *storage) != simdjson::SUCCESS)
        return nullptr;
    return storage;
}

std::shared_ptr<const JSONDocument> parseText(std::string_view text, bool padded, ErrorPtr& error) {
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    auto storage = std::make_unique<JSONDocument::Storage>();
    const auto code = decode(text, !padded, *storage);
    if (code == simdjson::NUMBER_ERROR)
        storage = decodeWideNumbers(text);
    else if (code != simdjson::SUCCESS)
        storage = nullptr;
    if (!storage) {
        error = invalidJSONError();
        return nullptr;
    }
    return std::make_shared<const JSONDocument>(std::move(storage));
}

nlohmann::json rebuilt(const simdjson::dom::element& element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::OBJECT: {
        auto object = nlohmann::json::object();
        const simdjson::dom::object members = element.get_object().value_unsafe();
        for (const auto member : members)
            object[std::string(member.key)] = rebuilt(member.value);
        return object;
    }
    case element_type::ARRAY: {
        auto array = nlohmann::json::array();
        const simdjson::dom::array items = element.get_array().value_unsafe();
        for (const auto item : items)
            array.push_back(rebuilt(item));
        return array;
    }
    case element_type::INT64: {
        const int64_t number = element.get_int64().value_unsafe();
        // Read as a general reader reads it: a number without sign is unsigned.
        if (number >= 0)
            return static_cast<uint64_t>(number);
        return number;
    }
    case element_type::UINT64:
        return element.get_uint64().value_unsafe();
    case element_type::DOUBLE:
        return element.get_double().value_unsafe();
    case element_type::STRING:
        return std::string(element.get_string().value_unsafe());
    case element_type::BOOL:
        return element.get_bool().value_unsafe();
    case element_type::NULL_VALUE:
        return nullptr;
    }
    return nullptr;
}

} // namespace

bool JSONValue::isObject() const {
    return json_detail::element(*this).is_object();
}

bool JSONValue::isArray() const {
    return json_detail::element(*this).is_array();
}

nlohmann::json JSONValue::toNlohmann() const {
    return rebuilt(json_detail::element(*this));
}

JSONDocument::JSONDocument(std::unique_ptr<Storage> storage) : m_storage(std::move(storage)) {}

JSONDocument::~JSONDocument() = default;

JSONValue JSONDocument::root() const {
    return json_detail::value(m_storage->root);
}

std::shared_ptr<const JSONDocument> JSONDocument::parse(std::string_view text, ErrorPtr& error) {
    return parseText(text, /*padded=*/false, error);
}

std::shared_ptr<const JSONDocument> JSONDocument::parse(const std::string& text, ErrorPtr& error) {
    return parseText(text, text.capacity() - text.size() >= kPadding, error);
}

} // namespace platform
