#pragma once

#include "platform/json/JSONDocument.h"
#include "platform/net/HTTPResponseSerializer.h"

namespace platform {

// Domain and code of a body that does not decode as JSON.
inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr int64_t kPropertyListReadCorruptError = 3840;

// Accepts answers with a status from 200 to 299 whose content type is "application/json",
// "text/json" or "text/javascript"; the answer object is the decoded JSON object or array. An
// empty body is accepted whatever its type and gives no answer object; a body that does not
// decode fails. A refused status still decodes an acceptable body, so the answer object of a
// failed request can carry the server's explanation.
class JSONResponseSerializer : public HTTPResponseSerializer {
public:
    // Deeper nesting is refused as undecodable rather than trusted to every later reader.
    static constexpr size_t kMaximumNestingDepth = JSONDocument::kMaximumNestingDepth;

    static std::shared_ptr<const JSONResponseSerializer> serializer();

    std::optional<std::span<const std::string_view>> acceptableContentTypes() const override;
    ResponseObject responseObjectForResponse(const HTTPURLResponse& response,
                                             const std::shared_ptr<const std::string>& data,
                                             ErrorPtr& error) const override;
};

} // namespace platform
