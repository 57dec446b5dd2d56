/*
 * Builds platform errors and gives their text for people.
 */
#include "platform/foundation/Error.h"

namespace platform {

Error::Error(std::string domain, int64_t code, std::string description)
    : domain(std::move(domain)), code(code) {
    if (!description.empty())
        userInfo[kLocalizedDescriptionKey] = std::move(description);
}

std::string Error::localizedDescription() const {
    auto it = userInfo.find(kLocalizedDescriptionKey);
    if (it != userInfo.end())
        return it->second;
    // Without a stored description, kURLErrorDomain with code 5 gives "The operation couldn't be
    // completed. (NSURLErrorDomain error 5.)".
    return "The operation couldn't be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

} // namespace platform
