#pragma once

#include "platform/ui/Color.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class View;

// A full-window overlay with a turning indicator and an optional status text, drawn in two
// application-wide colours: the background behind the indicator and the foreground of the
// indicator and the text.
class ProgressOverlay {
public:
    static Color backgroundColor();
    static void setBackgroundColor(const Color& color);
    static Color foregroundColor();
    static void setForegroundColor(const Color& color);
    // Back to the default colours (tests).
    static void resetAppearance();

    // Over the key window; showing again replaces the status.
    static void show(std::optional<std::string> status = std::nullopt);
    static void dismiss();
    static bool isVisible();
    static std::optional<std::string> status();
    // The overlay's view while it is shown.
    static std::shared_ptr<View> view();
};

} // namespace platform
