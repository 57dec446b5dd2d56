#pragma once

#include "platform/display/Bitmap.h"
#include "platform/display/Painter.h"
#include "platform/display/TextEngine.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/UiDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// Paints what a test put on screen and reads the pixels that carry meaning. Text is measured as
// it is painted. VELMORO_PAINT_DIR, when set, keeps each painted frame as a PNG to look at.
class PaintTest : public ::testing::Test {
protected:
    void SetUp() override { platform::installTextMeasurement(); }
    void TearDown() override { platform::Font::setTextMeasurer(nullptr); }

    // A screen whose view is the given one, in a window of the device's screen.
    std::shared_ptr<platform::Window> showView(const std::shared_ptr<platform::View>& view) {
        auto screen = std::make_shared<platform::ViewController>();
        screen->setView(view);
        return ui.show(screen);
    }

    std::shared_ptr<platform::Bitmap> paint(platform::Window& window, platform::PaintOptions options = {}) {
        auto bitmap = painter.paintWindow(window, options);
        if (const char* dir = std::getenv("VELMORO_PAINT_DIR")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string name = std::string(info->test_suite_name()) + "." + info->name() + "-" +
                                     std::to_string(++m_frames) + ".png";
            bitmap->writePNG((std::filesystem::path(dir) / name).string());
        }
        return bitmap;
    }
    std::shared_ptr<platform::Bitmap> paint() { return paint(*ui.window()); }

    // Colours closer than a tolerance in every component count as the same (antialiasing).
    static bool near(const platform::Color& a, const platform::Color& b, double tolerance = 0.06) {
        return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
               std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
    }
    static ::testing::AssertionResult colorAt(const platform::Bitmap& bitmap, platform::Point point,
                                              const platform::Color& expected, double tolerance = 0.06) {
        const platform::Color c = bitmap.colorAt(point);
        if (near(c, expected, tolerance))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "at " << point << " the colour is (" << c.red << ", " << c.green << ", " << c.blue << ", "
               << c.alpha << "), expected (" << expected.red << ", " << expected.green << ", " << expected.blue
               << ", " << expected.alpha << ")";
    }
    // How many pixels of the rectangle (points) are near the colour.
    static int countNear(const platform::Bitmap& bitmap, const platform::Rect& rect, const platform::Color& color,
                         double tolerance = 0.08) {
        int count = 0;
        const double s = bitmap.scale();
        for (int y = int(rect.minY() * s); y < int(rect.maxY() * s); ++y)
            for (int x = int(rect.minX() * s); x < int(rect.maxX() * s); ++x)
                if (near(bitmap.pixelColor(x, y), color, tolerance))
                    ++count;
        return count;
    }

    UiDriver ui;
    platform::Painter painter;

private:
    int m_frames = 0;
};
