#include "platform/net/JSONResponseSerializer.h"

#include "platform/net/URLError.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {

int nestingDepth(const std::string& text) {
    int depth = 0;
    int deepest = 0;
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
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

ErrorPtr corruptDataError() {
    return std::make_shared<const Error>(kCocoaErrorDomain, kPropertyListReadCorruptError,
                                         "The data couldn't be read because it isn't in the correct format.");
}

} // namespace

std::shared_ptr<const JSONResponseSerializer> JSONResponseSerializer::serializer() {
    static const auto shared = std::make_shared<const JSONResponseSerializer>();
    return shared;
}

const std::set<std::string>* JSONResponseSerializer::acceptableContentTypes() const {
    static const std::set<std::string> types = {"application/json", "text/json", "text/javascript"};
    return &types;
}

ResponseObject JSONResponseSerializer::responseObjectForResponse(const HTTPURLResponse& response,
                                                                 const std::string& data,
                                                                 ErrorPtr& error) const {
    error = validateResponse(response, data);
    if (error && error->code == kURLErrorCannotDecodeContentData)
        return {};
    if (data.empty())
        return {};
    if (nestingDepth(data) > kMaximumNestingDepth) {
        if (!error)
            error = corruptDataError();
        return {};
    }
    nlohmann::json value = nlohmann::json::parse(data, nullptr, /*allow_exceptions=*/false);
    if (!value.is_object() && !value.is_array()) {
        // Discarded (unparsable) text and top-level scalars alike.
        if (!error)
            error = corruptDataError();
        return {};
    }
    return ResponseObject::json(std::move(value));
}

} // namespace platform
