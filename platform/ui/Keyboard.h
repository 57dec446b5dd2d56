#pragma once

#include "platform/ui/Geometry.h"

namespace platform {

// Posted on the default notification centre when a field takes the focus while no field had it,
// and when the focus goes; the object is a KeyboardInfo.
inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";

// What the keyboard notifications carry: where the keyboard ends up and how long it moves.
struct KeyboardInfo {
    Rect frameEnd;
    double animationDuration = 0.25;
};

} // namespace platform
