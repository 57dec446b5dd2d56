#pragma once

#include "platform/display/Painter.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

// "--snapshot DIR" (or "--snapshot=DIR") on an executable's command line: takes the option out
// of the arguments and gives the directory, or nothing when the option is not there. A missing
// directory is reported and taken as no option.
std::optional<std::string> takeSnapshotOption(std::vector<char*>& arguments);

// Starts the snapshot front end for the process (text measured as painted, a picture of the key
// window each time it settles); false when the directory cannot be made.
bool startSnapshots(const std::string& directory, const PaintOptions& options = {});

} // namespace platform
