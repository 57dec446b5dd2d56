#pragma once

#include "platform/display/Painter.h"
#include "platform/foundation/RunLoop.h"

#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class Bitmap;
class Window;

// The class of the screen the user looks at in the window: the top of what is presented, inside
// it the top of a navigation stack and the shown side of a reveal container ("LoginViewController").
std::string visibleScreenName(const Window& window);

// The snapshot front end: writes a PNG of the key window each time its content settles, that is
// after a change once no animation runs, into a directory, numbered and named after the screen
// on top ("007-VehiclesTableViewController.png"). A frame that looks as the last one is not
// written again. Main thread.
class SnapshotWriter : public std::enable_shared_from_this<SnapshotWriter> {
public:
    SnapshotWriter(std::filesystem::path directory, PaintOptions options = {});
    ~SnapshotWriter();

    // Creates the directory (false and a log line when it cannot) and follows the application's
    // key window from the main queue on.
    bool start();
    // Paints the window if it changed and settled, else tries again a frame later while it moves.
    void update();
    int writtenCount() const { return m_written; }

    // How often a moving window is looked at again.
    static constexpr double kFrameInterval = 1.0 / 30.0;

private:
    void follow(const std::shared_ptr<Window>& window);

    std::filesystem::path m_directory;
    PaintOptions m_options;
    Painter m_painter;
    std::weak_ptr<Window> m_window;
    std::shared_ptr<Bitmap> m_last;
    int m_written = 0;
    DelayedCall m_nextFrame;
};

} // namespace platform
