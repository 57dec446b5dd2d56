#pragma once

#include "platform/ui/Key.h"

#include <string>

namespace platform {

class Window;

// Typed text goes to the window's first responder when it is a text field, unless an alert is up
// over it. False when nothing took it.
bool sendText(Window& window, const std::string& text);
// A key goes first to the overlay on top (an alert or a sheet over the screens) when it takes keys,
// then to the screen on top (ViewController::pressKey). Backspace and return go to the focused
// field; tab moves the focus to the next visible field (back-tab to the previous one, both
// wrapping); escape taps the button of the top navigation bar that leaves its screen, as the user
// would: the bar's back button, the single left item a pushed screen put in its place, or a Cancel
// item on the left of a sheet. False when the key did nothing.
bool sendKey(Window& window, Key key);

} // namespace platform
