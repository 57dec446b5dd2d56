#pragma once

#include "platform/ui/Key.h"

#include <string>

namespace platform {

class Window;

// Typed text goes to the window's first responder when it is a text field. False when nothing
// took it.
bool sendText(Window& window, const std::string& text);
// A key goes first to the overlay on top (a sheet over the screens) when it takes keys.
// Backspace and return go to the focused field; tab moves the focus to the next visible field
// (back-tab to the previous one, both wrapping); escape taps the back button of the top navigation
// bar, as the user would: the bar's own, or the single left item a pushed screen put in its place. False when
// the key did nothing.
bool sendKey(Window& window, Key key);

} // namespace platform
