// Date pickers: the wheels of day, month and year.
#include "platform/display/PaintTools.h"
#include "platform/display/TextEngine.h"
#include "platform/display/ViewPainters.h"
#include "platform/ui/DatePicker.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

using namespace paint;

const Color kBand = Color::colorWithWhite(0.95, 1.0);
const Color kBandLine = Color::colorWithRed(0.78, 0.78, 0.8, 1.0);
const Color kFocusMark = Color::colorWithRed(0.0, 0.478, 1.0, 1.0);
const Color kChosenText = Color::blackColor();
const Color kNeighbourText = Color::colorWithWhite(0.45, 1.0);
const Color kUnavailableText = Color::colorWithWhite(0.78, 1.0);

// The wheels: each column's rows where they stand now, the chosen ones dark under the selection
// band, their neighbours fainter the farther they are, days past the month's end faintest, and a
// mark on the column that has the keys.
void paintDatePicker(PaintContext&, cairo_t* cr, const View& view) {
    const auto& picker = static_cast<const DatePicker&>(view);
    const Rect band = picker.selectionBand();
    const double rowHeight = DatePicker::kRowHeight;
    fillRect(cr, band, kBand);
    fillRect(cr, {band.minX(), band.minY(), band.width(), 0.5}, kBandLine);
    fillRect(cr, {band.minX(), band.maxY() - 0.5, band.width(), 0.5}, kBandLine);

    TextStyle style;
    style.font = Font::systemFontOfSize(DatePicker::kFontSize);
    style.alignment = TextAlignment::Center;
    style.lineBreakMode = LineBreakMode::Clip;
    auto& engine = TextEngine::shared();
    const Rect b = picker.bounds();
    const int reach = int(std::ceil(b.height() / 2.0 / rowHeight)) + 1;
    for (auto column : {DatePickerColumn::Day, DatePickerColumn::Month, DatePickerColumn::Year}) {
        const Rect area = picker.columnRect(column);
        if (column == picker.focusedColumn())
            fillRect(cr, {area.minX() + 6.0, band.maxY() - 3.0, area.width() - 12.0, 2.0}, kFocusMark);
        const double position = picker.presentationPosition(column);
        const long middle = std::lround(position);
        for (long row = middle - reach; row <= middle + reach; ++row) {
            const std::string text = picker.textForRow(column, row);
            if (text.empty())
                continue;
            const double offset = double(row) - position;
            const double centre = band.midY() + offset * rowHeight;
            const Rect rect{area.minX() + 4.0, centre - rowHeight / 2.0, area.width() - 8.0, rowHeight};
            Color color = std::abs(offset) < 0.5 ? kChosenText : kNeighbourText;
            if (!picker.isRowAvailable(column, row))
                color = kUnavailableText;
            // Rows fade towards the wheel's edges, as they turn away.
            const double fade =
                std::clamp(1.0 - std::abs(offset) * rowHeight / (b.height() / 2.0 + rowHeight), 0.25, 1.0);
            engine.paint(cr, text, style, rect, color.colorWithAlphaComponent(color.alpha * fade));
        }
    }
}

bool pickerIsTurning(const View& view) {
    return static_cast<const DatePicker&>(view).isTurning();
}

} // namespace

ViewPainter datePickerPainter() {
    return {.paintContent = paintDatePicker, .isMoving = pickerIsTurning};
}

} // namespace platform
