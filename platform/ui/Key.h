#pragma once

namespace platform {

// Keys of a desktop keyboard that mean something to the views.
enum class Key { Backspace, Return, Tab, BackTab, Escape, Up, Down, Left, Right };

} // namespace platform
