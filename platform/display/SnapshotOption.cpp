/*
 * Takes the snapshot option out of an executable's arguments and starts the process-wide snapshot
 * writer for the directory it names.
 */
#include "platform/display/SnapshotOption.h"

#include "platform/display/SnapshotWriter.h"
#include "platform/display/TextEngine.h"
#include "platform/foundation/Log.h"

#include <memory>

namespace platform {

std::optional<std::string> takeSnapshotOption(std::vector<char*>& arguments) {
    static const std::string kOption = "--snapshot";
    std::optional<std::string> directory;
    // Starts at 1 so the program name is never taken as the option; a null entry reads as an empty
    // argument, and when the option is given more than once the last directory wins.
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string argument = arguments[i] ? arguments[i] : "";
        if (argument == kOption) {
            if (i + 1 < arguments.size() && arguments[i + 1]) {
                directory = arguments[i + 1];
                arguments.erase(arguments.begin() + long(i), arguments.begin() + long(i) + 2);
            } else {
                Log::write("--snapshot needs a directory");
                arguments.erase(arguments.begin() + long(i));
            }
            // The entries after the erased ones have moved down to i, so the loop looks at index i
            // again; i is at least 1 here, so it never wraps.
            --i;
        } else if (argument.rfind(kOption + "=", 0) == 0) {
            directory = argument.substr(kOption.size() + 1);
            arguments.erase(arguments.begin() + long(i));
            --i;
        }
    }
    // "--snapshot=" with nothing after it lands here and counts as no option.
    if (directory && directory->empty()) {
        Log::write("--snapshot needs a directory");
        directory.reset();
    }
    return directory;
}

bool startSnapshots(const std::string& directory, const PaintOptions& options) {
    installTextMeasurement();
    // The front end lives as long as the process.
    static std::shared_ptr<SnapshotWriter> writer;
    // Made shared because start() and its callbacks use weak_from_this; a second call replaces and
    // destroys the earlier writer, whose destructor takes its display handler off the window.
    writer = std::make_shared<SnapshotWriter>(directory, options);
    return writer->start();
}

} // namespace platform
