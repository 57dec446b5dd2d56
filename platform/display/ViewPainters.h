#pragma once

#include "platform/display/ViewPainter.h"

namespace platform {

// The painter of the view's kind: the table's entry for its class or for the nearest class it
// derives from; a view of no kind in the table paints nothing of its own.
const ViewPainter& painterOf(const View& view);

// The kinds' painters, each group in its own file.
// ControlPainters.cpp: controls and text.
ViewPainter labelPainter();
ViewPainter imageViewPainter();
ViewPainter textFieldPainter();
ViewPainter buttonPainter();
ViewPainter activityIndicatorPainter();
// TablePainters.cpp: tables and their cells.
ViewPainter tableViewCellPainter();
ViewPainter tableViewPainter();
// BarPainters.cpp: navigation bars, toolbars, tab bars.
ViewPainter navigationBarPainter();
ViewPainter toolbarPainter();
ViewPainter tabBarPainter();
// WebViewPainter.cpp: web pages.
ViewPainter webViewPainter();
// MapPainters.cpp: maps, their markers and callouts.
ViewPainter mapViewPainter();
ViewPainter annotationViewPainter();
ViewPainter calloutViewPainter();
// DatePickerPainter.cpp: date pickers.
ViewPainter datePickerPainter();

} // namespace platform
