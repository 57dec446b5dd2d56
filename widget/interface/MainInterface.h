#pragma once

// The widget's interface file: the storyboard "MainInterface", whose initial scene makes the
// widget's controller and builds its meter, buttons, info line and spinner.
inline constexpr const char* kMainInterfaceName = "MainInterface";
inline constexpr const char* kTodayViewControllerScene = "TodayViewController";

// Registers the storyboard; calling it again changes nothing.
void registerMainInterface();
