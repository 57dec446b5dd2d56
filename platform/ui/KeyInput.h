#pragma once

#include <string>

namespace platform {

class Window;

// Keys of a desktop keyboard that mean something to the views.
enum class Key { Backspace, Return, Tab, BackTab, Escape };

// Typed text goes to the window's first responder when it is a text field. False when nothing
// took it.
bool sendText(Window& window, const std::string& text);
// Backspace and return go to the focused field; tab moves the focus to the next visible field
// (back-tab to the previous one, both wrapping); escape taps the back button of the top navigation
// bar, as the user would: the bar's own, or the single left item a pushed screen put in its place. False when the key did nothing.
bool sendKey(Window& window, Key key);

} // namespace platform
