#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Header fields in the order in which they are sent or were received.
using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

// Header names compare without regard to letter case.
bool headerNamesEqual(std::string_view a, std::string_view b);

} // namespace platform
