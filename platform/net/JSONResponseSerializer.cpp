/*
 * Decodes the body of an HTTP answer as JSON once the base serializer has checked its status and
 * content type. An error from that check is passed on next to any decoded object. The format error
 * is reported only when no earlier error exists.
 */
#include "platform/net/JSONResponseSerializer.h"

#include "platform/net/URLError.h"

#include <array>

namespace platform {

namespace {

// A constant without a destructor: the network thread reads it until the very end of the process.
constexpr std::array<std::string_view, 3> kJSONContentTypes = {"application/json", "text/json",
                                                               "text/javascript"};

ErrorPtr corruptDataError() {
    return std::make_shared<const Error>(kCocoaErrorDomain, kPropertyListReadCorruptError,
                                         "The data couldn't be read because it isn't in the correct format.");
}

} // namespace

std::shared_ptr<const JSONResponseSerializer> JSONResponseSerializer::serializer() {
    return std::make_shared<const JSONResponseSerializer>();
}

std::optional<std::span<const std::string_view>> JSONResponseSerializer::acceptableContentTypes() const {
    return std::span<const std::string_view>(kJSONContentTypes);
}

ResponseObject JSONResponseSerializer::responseObjectForResponse(
    const HTTPURLResponse& response, const std::shared_ptr<const std::string>& data, ErrorPtr& error) const {
    // Only an error with code kURLErrorCannotDecodeContentData stops here. Any other error from
    // the check, such as a refused status, is kept and the body is still decoded.
    error = validateResponse(response, *data);
    if (error && error->code == kURLErrorCannotDecodeContentData)
        return {};
    // An empty body gives no object and leaves the error as the check set it.
    if (data->empty())
        return {};
    ErrorPtr decodeError;
    auto document = JSONDocument::parse(*data, decodeError);
    // A top-level number, string or literal fails just as undecodable text does.
    if (!document || (!document->root().isObject() && !document->root().isArray())) {
        // Undecodable text and top-level scalars alike.
        if (!error)
            error = corruptDataError();
        return {};
    }
    return ResponseObject::json(std::move(document));
}

} // namespace platform
