/*
 * Paints windows into numbered PNG files for the tours and counts the shots written and the steps
 * that failed. Before each picture, shoot settles the window: it runs pending work, moves the
 * manual clock on while anything animates, then ends transitions. It repaints while the painter
 * still waits for map tiles. skip only prints, while fail also counts, so a tour can end with a
 * failing status. prepareTourProcess must run first: it picks or makes the data root and installs
 * the manual clock that settle advances.
 */
#include "tests/display/TourShots.h"

#include "platform/display/Bitmap.h"
#include "platform/display/TextEngine.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

bool TourShots::shoot(UiDriver& ui, platform::Window& window, const std::string& name) {
    settle(ui, window);
    auto bitmap = m_painter.paintWindow(window, m_options);
    // A map asks for its tiles as it is painted: the picture waits for them.
    // What came in meanwhile may move the map, which then asks for other tiles.
    for (int round = 0; round < 5 && m_painter.isLoadingTiles(); ++round) {
        ui.runUntil([&] { return !m_painter.isLoadingTiles(); }, std::chrono::seconds(10));
        settle(ui, window);
        bitmap = m_painter.paintWindow(window, m_options);
    }
    char number[8];
    // The number is taken before the write, so a failed write still uses it up: 3 becomes "03",
    // and 12 stays "12".
    std::snprintf(number, sizeof number, "%02d", m_next++);
    const auto path = m_directory / (std::string(number) + "-" + name + ".png");
    std::string error;
    if (!bitmap->writePNG(path.string(), &error)) {
        fail(name, "the picture was not written: " + error);
        return false;
    }
    ++m_written;
    std::cout << "tour: " << path.string() << std::endl;
    return true;
}

void TourShots::skip(const std::string& step, const std::string& reason) {
    std::cout << "tour: skipped " << step << ": " << reason << std::endl;
}

void TourShots::fail(const std::string& step, const std::string& reason) {
    ++m_failures;
    std::cout << "tour: FAILED " << step << ": " << reason << std::endl;
}

void TourShots::settle(UiDriver& ui, platform::Window& window, double limitSeconds) {
    ui.runUntilIdle();
    // The clock moves in 0.05 s steps, so the default limit of 5 seconds allows about 100 steps
    // before giving up on an animation that never ends.
    for (double waited = 0.0; waited < limitSeconds && platform::isAnimating(window); waited += 0.05)
        ui.advance(0.05);
    // Ends whatever the time limit left still moving, so the picture shows the final state.
    window.finishTransitions();
    ui.runUntilIdle();
}

std::filesystem::path prepareTourProcess() {
    std::filesystem::path root;
    if (const char* given = std::getenv("VELMORO_DATA_ROOT"); given && *given) {
        root = given;
        std::filesystem::create_directories(root);
    } else {
        std::string made = (std::filesystem::temp_directory_path() / "velmoro-tour-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place. On failure the empty path tells the caller that no
        // root exists.
        if (!mkdtemp(made.data()))
            return {};
        root = made;
        // Exported so that later reads of the variable in this process find the directory just
        // made.
        setenv("VELMORO_DATA_ROOT", made.c_str(), 1);
    }
    platform::Clock::install(std::make_shared<platform::ManualClock>());
    platform::RunLoop::main().bindToCurrentThread();
    platform::Log::setEcho(std::getenv("VELMORO_TOUR_LOG") != nullptr);
    platform::installTextMeasurement();
    return root;
}
