/*
 * Implements the default answer check and answer object. validateResponse first refuses a
 * non-empty body whose MIME type is not on the accepted list, then any status outside 200 to 299.
 * responseObjectForResponse always runs the check and wraps the shared body bytes.
 */
#include "platform/net/HTTPResponseSerializer.h"

#include "platform/net/URLError.h"

#include <algorithm>

namespace platform {

std::shared_ptr<const HTTPResponseSerializer> HTTPResponseSerializer::serializer() {
    return std::make_shared<const HTTPResponseSerializer>();
}

ErrorPtr HTTPResponseSerializer::validateResponse(const HTTPURLResponse& response,
                                                  const std::string& data) const {
    // An empty body skips the type check, so an answer with no body and no Content-Type can still
    // pass.
    if (const auto types = acceptableContentTypes(); types && !data.empty()) {
        const std::string type = response.MIMEType();
        // An exact match against the lowercased, parameter-free type from MIMEType.
        if (std::find(types->begin(), types->end(), type) == types->end()) {
            return std::make_shared<const Error>(kResponseSerializationErrorDomain,
                                                 kURLErrorCannotDecodeContentData,
                                                 "Request failed: unacceptable content-type: " + type);
        }
    }
    const int64_t status = response.statusCode();
    if (status < 200 || status > 299) {
        return std::make_shared<const Error>(kResponseSerializationErrorDomain, kURLErrorBadServerResponse,
                                             "Request failed: unacceptable status code (" +
                                                 std::to_string(status) + ")");
    }
    return nullptr;
}

ResponseObject HTTPResponseSerializer::responseObjectForResponse(
    const HTTPURLResponse& response, const std::shared_ptr<const std::string>& data, ErrorPtr& error) const {
    // The error is set even when an object is returned; data must not be null.
    error = validateResponse(response, *data);
    if (data->empty())
        return {};
    return ResponseObject::data(data);
}

} // namespace platform
