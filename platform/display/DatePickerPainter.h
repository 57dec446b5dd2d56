#pragma once

typedef struct _cairo cairo_t;

namespace platform {

class DatePicker;

// The date picker's wheels: each column's rows where they stand now, the chosen ones dark under
// the selection band, their neighbours fainter the farther they are, days past the month's end
// faintest, and a mark on the column that has the keys.
void paintDatePicker(cairo_t* cr, const DatePicker& picker);

} // namespace platform
