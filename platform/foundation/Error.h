#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace platform {

// A failure as the platform reports it: a domain, a code and a description for people.
struct Error {
    static constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";
    static constexpr const char* kURLErrorDomain = "NSURLErrorDomain";

    std::string domain;
    int64_t code = 0;
    std::map<std::string, std::string> userInfo;

    Error() = default;
    Error(std::string domain, int64_t code, std::string description = {});

    // The description under kLocalizedDescriptionKey, or a generic text naming domain and code.
    std::string localizedDescription() const;
};

using ErrorPtr = std::shared_ptr<const Error>;

} // namespace platform
