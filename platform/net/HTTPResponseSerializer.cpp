#include "platform/net/HTTPResponseSerializer.h"

#include "platform/net/URLError.h"

namespace platform {

std::shared_ptr<const HTTPResponseSerializer> HTTPResponseSerializer::serializer() {
    static const auto shared = std::make_shared<const HTTPResponseSerializer>();
    return shared;
}

ErrorPtr HTTPResponseSerializer::validateResponse(const HTTPURLResponse& response,
                                                  const std::string& data) const {
    if (const auto* types = acceptableContentTypes(); types && !data.empty()) {
        const std::string type = response.MIMEType();
        if (!types->count(type)) {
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

ResponseObject HTTPResponseSerializer::responseObjectForResponse(const HTTPURLResponse& response,
                                                                 const std::string& data,
                                                                 ErrorPtr& error) const {
    error = validateResponse(response, data);
    if (data.empty())
        return {};
    return ResponseObject::data(data);
}

} // namespace platform
