#pragma once

#include "platform/foundation/Log.h"

#include <algorithm>
#include <string>

// Whether a line of the captured log holds `part`.
inline bool logContains(const std::string& part) {
    const auto lines = platform::Log::capturedLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}
