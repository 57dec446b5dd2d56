#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/ResponseObject.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Domain of the errors with which a serializer refuses an answer.
inline constexpr const char* kResponseSerializationErrorDomain = "ResponseSerializationErrorDomain";

// Accepts answers with a status from 200 to 299, of any content type; the answer object is the
// raw body (nothing when the body is empty).
class HTTPResponseSerializer {
public:
    // A serializer of this kind. Serializers hold no state, so each operation may have its own.
    static std::shared_ptr<const HTTPResponseSerializer> serializer();
    virtual ~HTTPResponseSerializer() = default;

    // The content types accepted, or nothing when every type is.
    virtual std::optional<std::span<const std::string_view>> acceptableContentTypes() const {
        return std::nullopt;
    }

    // Checks the answer and makes its answer object, which shares the body's bytes. A refused
    // answer sets error: code kURLErrorCannotDecodeContentData for a content type not accepted
    // (only when the body is not empty), kURLErrorBadServerResponse for a status outside 200-299.
    virtual ResponseObject responseObjectForResponse(const HTTPURLResponse& response,
                                                     const std::shared_ptr<const std::string>& data,
                                                     ErrorPtr& error) const;

protected:
    ErrorPtr validateResponse(const HTTPURLResponse& response, const std::string& data) const;
};

} // namespace platform
