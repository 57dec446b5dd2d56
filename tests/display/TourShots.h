#pragma once

#include "platform/display/Painter.h"
#include "platform/ui/Window.h"
#include "tests/support/UiDriver.h"

#include <filesystem>
#include <string>

// What the tours share: the shots they write, numbered, and how a step says it was skipped.
class TourShots {
public:
    TourShots(std::filesystem::path directory, int firstNumber, platform::PaintOptions options = {})
        : m_directory(std::move(directory)), m_next(firstNumber), m_options(options) {}

    // Lets animations end (the manual clock moves on in small steps), paints the window and
    // writes "NN-name.png"; false when the file could not be written.
    bool shoot(UiDriver& ui, platform::Window& window, const std::string& name);
    // A step that cannot run yet.
    void skip(const std::string& step, const std::string& reason);
    // A step that went wrong: the tour goes on, and ends badly.
    void fail(const std::string& step, const std::string& reason);

    // Moves the manual clock on until nothing in the window moves (at most the limit).
    static void settle(UiDriver& ui, platform::Window& window, double limitSeconds = 5.0);

    int written() const { return m_written; }
    int failures() const { return m_failures; }
    int nextNumber() const { return m_next; }

private:
    std::filesystem::path m_directory;
    int m_next;
    platform::PaintOptions m_options;
    platform::Painter m_painter;
    int m_written = 0;
    int m_failures = 0;
};

// Makes the tour's process what the tests' is: the manual clock, the main thread, a data root
// (kept when the environment names one), text measured as painted. Returns the data root.
std::filesystem::path prepareTourProcess();
