// Tables and their cells.
#include "platform/display/PaintContext.h"
#include "platform/display/PaintTools.h"
#include "platform/display/ViewPainters.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <cairo.h>

#include <algorithm>

namespace platform {

namespace {

using namespace paint;

const Color kSeparator = Color::colorWithRed(0.78, 0.78, 0.8, 1.0);
const Color kSelectedCell = Color::colorWithWhite(0.85, 1.0);
// Separators start this many points in from the left edge and run to the right edge.
constexpr double kSeparatorInset = 15.0;

void paintCell(PaintContext&, cairo_t* cr, const View& view) {
    const auto& cell = static_cast<const TableViewCell&>(view);
    const Rect b = view.bounds();
    // White is filled only when the cell has no background colour of its own; the selection shade
    // goes over it.
    if (!cell.backgroundColor())
        fillRect(cr, b, Color::whiteColor());
    if (cell.isSelected() && cell.selectionStyle() != TableViewCellSelectionStyle::None)
        fillRect(cr, b, kSelectedCell);
}

void paintTable(PaintContext&, cairo_t* cr, const View& view) {
    if (!view.backgroundColor())
        fillRect(cr, view.bounds(), Color::whiteColor());
}

// Separators under each row; below the last row, without a footer, under empty rows too.
void paintSeparators(PaintContext& context, cairo_t* cr, const View& view) {
    const auto& table = static_cast<const TableView&>(view);
    const Rect b = view.bounds();
    // One device pixel tall: at scale 2 a separator is 0.5 points.
    const double hair = 1.0 / context.scale();
    setColor(cr, kSeparator);
    double lastBottom = 0.0;
    // Each separator lies inside the bottom of its cell's presentation frame, so it moves with the
    // cell.
    for (const auto& cell : table.visibleCells()) {
        const Rect f = cell->presentationFrame();
        cairo_rectangle(cr, f.minX() + kSeparatorInset, f.maxY() - hair, f.width() - kSeparatorInset, hair);
        lastBottom = std::max(lastBottom, f.maxY());
    }
    // Only section 0 is looked at for the last row's bottom.
    const long rows = table.numberOfRowsInSection(0);
    if (rows > 0)
        lastBottom = std::max(lastBottom, table.rectForRowAtIndexPath(IndexPath{0, rows - 1}).maxY());
    // Empty-row separators follow every rowHeight after the last row until one row past the
    // bottom; rows above the top are skipped. With the last row ending at 88 and rowHeight 44 they
    // come at 132, 176 and so on.
    if (!table.tableFooterView() && table.rowHeight() > 0.0)
        for (double y = lastBottom + table.rowHeight(); y <= b.maxY() + table.rowHeight();
             y += table.rowHeight())
            if (y > b.minY())
                cairo_rectangle(cr, b.minX() + kSeparatorInset, y - hair, b.width() - kSeparatorInset, hair);
    // All collected rectangles are filled at once in the separator colour.
    cairo_fill(cr);
}

} // namespace

ViewPainter tableViewCellPainter() {
    return {.paintContent = paintCell};
}

ViewPainter tableViewPainter() {
    return {.paintContent = paintTable, .paintOverSubviews = paintSeparators};
}

} // namespace platform
