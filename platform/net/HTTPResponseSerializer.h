#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/ResponseObject.h"

#include <memory>
#include <set>
#include <string>

namespace platform {

// Domain of the errors with which a serializer refuses an answer.
inline constexpr const char* kResponseSerializationErrorDomain = "ResponseSerializationErrorDomain";

// Accepts answers with a status from 200 to 299, of any content type; the answer object is the
// raw body (nothing when the body is empty).
class HTTPResponseSerializer {
public:
    static std::shared_ptr<const HTTPResponseSerializer> serializer();
    virtual ~HTTPResponseSerializer() = default;

    // The content types accepted, or nothing when every type is.
    virtual const std::set<std::string>* acceptableContentTypes() const { return nullptr; }

    // Checks the answer and makes its answer object. A refused answer sets error: code
    // kURLErrorCannotDecodeContentData for a content type not accepted (only when the body is not
    // empty), kURLErrorBadServerResponse for a status outside 200-299.
    virtual ResponseObject responseObjectForResponse(const HTTPURLResponse& response, const std::string& data,
                                                     ErrorPtr& error) const;

protected:
    ErrorPtr validateResponse(const HTTPURLResponse& response, const std::string& data) const;
};

} // namespace platform
