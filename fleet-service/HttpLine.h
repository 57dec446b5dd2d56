#pragma once

#include <string_view>

namespace fleet {

// Whether the text holds a control character other than the tab, which has no place in a request's
// head lines, nor in a chunk-size or trailer line of its body.
bool hasControl(std::string_view text);

} // namespace fleet
