/*
 * Writes numbered PNG pictures of the key window whenever its content has changed and stopped
 * moving. start() creates the directory and queues a first update() on the main queue; update()
 * picks the key window (or the one last followed), follows it by installing a display handler that
 * calls update() again, polls once per frame while the tree animates, then paints it with the
 * painter and writes the bitmap unless its pixels equal the last one's. Every callback holds only
 * a weak pointer, so one that comes after the writer is gone does nothing.
 */
#include "platform/display/SnapshotWriter.h"

#include "platform/display/Bitmap.h"
#include "platform/foundation/Log.h"
#include "platform/kit/RevealViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <typeinfo>

namespace platform {

namespace {

// The dynamic type's name is demangled, kept mangled when demangling fails, and cut after its last
// "::", so "platform::LoginViewController" gives "LoginViewController".
std::string className(const ViewController& controller) {
    const char* mangled = typeid(controller).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    if (const auto colon = name.rfind("::"); colon != std::string::npos)
        name = name.substr(colon + 2);
    return name;
}

} // namespace

// Descends from the top presented controller: a navigation controller into its top controller, a
// reveal container into its front controller when the front sits at Left and into its rear
// otherwise; it stops at a null child, and gives "Window" when nothing is presented.
std::string visibleScreenName(const Window& window) {
    auto screen = window.topPresentedViewController();
    while (screen) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(screen)) {
            if (!navigation->topViewController())
                break;
            screen = navigation->topViewController();
        } else if (auto reveal = std::dynamic_pointer_cast<RevealViewController>(screen)) {
            auto shown = reveal->frontViewPosition() == FrontViewPosition::Left ? reveal->frontViewController()
                                                                                : reveal->rearViewController();
            if (!shown)
                break;
            screen = shown;
        } else {
            break;
        }
    }
    return screen ? className(*screen) : "Window";
}

SnapshotWriter::SnapshotWriter(std::filesystem::path directory, PaintOptions options)
    : m_directory(std::move(directory)), m_options(options) {}

SnapshotWriter::~SnapshotWriter() {
    if (auto window = m_window.lock())
        window->setDisplayHandler(nullptr);
}

bool SnapshotWriter::start() {
    std::error_code error;
    std::filesystem::create_directories(m_directory, error);
    // The directory check also rejects a path that exists but is not a directory, which
    // create_directories may not flag.
    if (error || !std::filesystem::is_directory(m_directory)) {
        Log::write("Snapshots cannot be written to " + m_directory.string() + ": " + error.message());
        return false;
    }
    std::weak_ptr<SnapshotWriter> weak = weak_from_this();
    dispatchMain([weak] {
        if (auto writer = weak.lock())
            writer->update();
    });
    return true;
}

void SnapshotWriter::follow(const std::shared_ptr<Window>& window) {
    // Following the same window again changes nothing; otherwise the old window's handler is
    // removed so only one window calls back.
    if (auto old = m_window.lock(); old == window)
        return;
    else if (old)
        old->setDisplayHandler(nullptr);
    m_window = window;
    std::weak_ptr<SnapshotWriter> weak = weak_from_this();
    window->setDisplayHandler([weak] {
        if (auto writer = weak.lock())
            writer->update();
    });
}

void SnapshotWriter::update() {
    auto window = Application::sharedApplication().keyWindow();
    if (!window)
        window = m_window.lock();
    if (!window)
        return;
    follow(window);
    // The first update always paints, since no bitmap has been kept yet, even when the window is
    // not marked dirty.
    if (!window->isDisplayDirty() && m_last)
        return;
    // While anything moves, update is tried again every kFrameInterval; assigning m_nextFrame
    // replaces any pending try.
    if (isAnimating(*window)) {
        std::weak_ptr<SnapshotWriter> weak = weak_from_this();
        m_nextFrame = RunLoop::after(kFrameInterval, [weak] {
            if (auto writer = weak.lock())
                writer->update();
        });
        return;
    }
    m_nextFrame.cancel();
    auto bitmap = m_painter.paintWindow(*window, m_options);
    if (m_last && m_last->samePixels(*bitmap))
        return;
    // Kept before writing, so a frame whose file fails to write is not retried while the pixels
    // stay the same.
    m_last = bitmap;
    char number[16];
    // The number counts written files only: with six written the next is "007", and a failed write
    // leaves the number for the next picture.
    std::snprintf(number, sizeof number, "%03d", m_written + 1);
    const auto path = m_directory / (std::string(number) + "-" + visibleScreenName(*window) + ".png");
    std::string error;
    if (!bitmap->writePNG(path.string(), &error)) {
        Log::write("The snapshot " + path.string() + " was not written: " + error);
        return;
    }
    ++m_written;
    Log::write("Snapshot: " + path.string());
}

} // namespace platform
