/*
 * Implements a single-section table that builds cells only for the rows in view and recycles the
 * rest. reloadData counts rows and records their heights through reloadRows, using estimates where
 * the delegate gives them and exact heights otherwise. tile then makes exact the heights of rows
 * reaching into view, asks the data source for missing cells and queues the cells that left view
 * by reuse identifier, and layoutVisibleCells places the cells and the footer. m_building guards
 * against reentry: a reload asked for while cells are built only sets m_reloadRequested, which the
 * running pass checks. Off a visible window the rows are counted, but cells wait for a later
 * layout.
 */
#include "platform/ui/TableView.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A data source that reloads every time its cells are built would never let the table settle.
constexpr int kMaximumReloadPasses = 16;
// Cells kept for reuse per identifier; more than any screen shows at once.
constexpr size_t kMaximumQueuedCells = 64;

// Missing, infinite or NaN heights fall back to the given row height, and negative ones become
// zero; for example -5 gives 0 and 44 stays 44.
double sanitizedHeight(std::optional<double> height, double fallback) {
    if (!height || !std::isfinite(*height))
        return fallback;
    return std::max(0.0, *height);
}

} // namespace

TableView::TableView() : TableView(Rect(0.0, 0.0, 320.0, 480.0)) {}

TableView::TableView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
    // Taps select rows, except taps on a control inside a cell, which the control takes. The
    // recogniser reaches the table through its view: the table is not yet shared here.
    m_tapRecognizer = std::make_shared<TapGestureRecognizer>();
    m_tapRecognizer->setShouldBeginHandler([](GestureRecognizer& recognizer) {
        auto self = std::dynamic_pointer_cast<TableView>(recognizer.view());
        if (!self)
            return false;
        const Point point = recognizer.locationInView(self);
        for (auto v = self->hitTest(point); v && v != self; v = v->superview())
            if (std::dynamic_pointer_cast<Control>(v))
                return false;
        // Only taps that land on a row begin, so handleTap runs for a point that falls within the
        // rows, never below the last row or outside the width.
        return self->indexPathForRowAtPoint(point).has_value();
    });
    m_tapRecognizer->addAction([](const Sender& sender) {
        // The sender is expected to hold the recogniser as a shared_ptr; for any other type,
        // any_cast on a pointer yields null and the tap is dropped.
        const auto* recognizer = std::any_cast<std::shared_ptr<GestureRecognizer>>(&sender);
        if (!recognizer || !*recognizer)
            return;
        if (auto self = std::dynamic_pointer_cast<TableView>((*recognizer)->view()))
            self->handleTap();
    });
    addGestureRecognizer(m_tapRecognizer);
}

TableView::~TableView() = default;

void TableView::registerCellPrototype(const std::string& identifier, CellFactory factory) {
    // An empty factory removes the prototype, so later dequeues for that identifier fail unless
    // cells of it are already queued.
    if (factory)
        m_prototypes[identifier] = std::move(factory);
    else
        m_prototypes.erase(identifier);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    // Queued cells come first, last in, first out, and are reset with prepareForReuse; a new cell
    // is made from the prototype only when the queue is empty.
    if (auto it = m_reuseQueues.find(identifier); it != m_reuseQueues.end() && !it->second.empty()) {
        auto cell = it->second.back();
        it->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto prototype = m_prototypes.find(identifier);
    if (prototype == m_prototypes.end()) {
        Log::write("No cell prototype \"" + identifier + "\" in the table");
        return nullptr;
    }
    auto cell = prototype->second();
    // Stamping the identifier is what lets enqueue file the cell for reuse; a cell without one is
    // not kept once it leaves view.
    if (cell)
        cell->m_reuseIdentifier = identifier;
    return cell;
}

void TableView::reloadData() {
    // A reload asked for from a data source or delegate callback during a build is only noted, and
    // the loop below runs another pass when it sees the flag.
    if (m_building) {
        m_reloadRequested = true;
        return;
    }
    auto self = weak_from_this().lock();
    if (!canBuildCells()) {
        // The rows are counted now; their cells wait for the next layout on screen.
        reloadRows();
        // The offset is clamped against the new content height, so a shorter list does not stay
        // scrolled past its end.
        if (const Point offset = clampedOffset(bounds().origin); offset != bounds().origin)
            setBounds({offset, bounds().size});
        layoutVisibleCells();
        waitForScreen();
        return;
    }
    // Each pass starts from a fresh count. After 16 passes a request that is still pending is
    // dropped with a log line.
    for (int pass = 0; pass < kMaximumReloadPasses; ++pass) {
        m_reloadRequested = false;
        reloadRows();
        if (const Point offset = clampedOffset(bounds().origin); offset != bounds().origin)
            setBounds({offset, bounds().size});
        tile();
        if (!m_reloadRequested)
            return;
    }
    m_reloadRequested = false;
    Log::write("A table was asked to reload each time its cells were built; it stopped reloading");
}

void TableView::reloadRows() {
    // Without a shared owner the table counts zero rows, because the callbacks take the table as a
    // shared_ptr.
    auto table = std::static_pointer_cast<TableView>(weak_from_this().lock());
    m_building = true;
    m_loaded = true;
    // Cleared so the selection never names a row of the old data.
    m_selected.reset();
    // Every visible cell goes back to the reuse queues; tile then asks again for each row in view.
    for (const auto& [row, cell] : m_visible)
        enqueue(cell);
    m_visible.clear();
    const auto source = dataSource();
    // A negative count from the data source is taken as zero.
    const long count = source && table ? std::max(0L, source->tableViewNumberOfRowsInSection(table, 0)) : 0L;
    m_rows.assign(size_t(count), Row{});
    const auto delegate = this->delegate();
    for (long row = 0; row < count; ++row) {
        const auto estimate = delegate && table
                                  ? delegate->tableViewEstimatedHeightForRowAtIndexPath(table, {0, row})
                                  : std::nullopt;
        // A row with an estimate keeps it, marked inexact, until tile or scrollToRowAtIndexPath
        // asks for its exact height; a row without one asks for the exact height now.
        if (estimate)
            m_rows[size_t(row)] = {sanitizedHeight(estimate, m_rowHeight), false};
        else
            m_rows[size_t(row)] = {exactHeight(row), true};
    }
    m_building = false;
}

double TableView::exactHeight(long row) {
    auto table = std::static_pointer_cast<TableView>(weak_from_this().lock());
    const auto delegate = this->delegate();
    return sanitizedHeight(delegate && table ? delegate->tableViewHeightForRowAtIndexPath(table, {0, row})
                                             : std::nullopt,
                           m_rowHeight);
}

void TableView::tile() {
    auto table = std::static_pointer_cast<TableView>(weak_from_this().lock());
    if (!table)
        return;
    if (!canBuildCells()) {
        waitForScreen();
        return;
    }
    m_building = true;
    const Rect b = bounds();
    const double top = b.minY();
    const double bottom = b.maxY();
    std::vector<long> wanted;
    // A table of zero height wants no rows.
    if (b.height() > 0.0) {
        double y = 0.0;
        // Walks the rows from the top while summing their heights in y, and stops at the first row
        // that starts at or below the bottom edge.
        for (long row = 0; row < long(m_rows.size()) && y < bottom; ++row) {
            Row& r = m_rows[size_t(row)];
            // An estimated row that reaches the visible top is made exact before it is judged,
            // since its real height moves every row below it; a reload asked for by that callback
            // stops the walk.
            if (!r.exact && y + r.height >= top) {
                r = {exactHeight(row), true};
                if (m_reloadRequested)
                    break;
            }
            // A row is wanted when its bottom lies below the top edge, and a zero-height row when
            // it starts within view. With top 100, a row at y 80 of height 44 ends at 124 and is
            // wanted; a row at y 40 of height 60 ends at 100 and is not.
            if (y + r.height > top || (r.height == 0.0 && y >= top))
                wanted.push_back(row);
            y += r.height;
        }
    }
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        // wanted is filled in ascending row order, which binary_search needs; cells of rows no
        // longer wanted go to the reuse queues.
        if (std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            ++it;
        } else {
            enqueue(it->second);
            it = m_visible.erase(it);
        }
    }
    for (long row : wanted) {
        if (m_reloadRequested)
            break;
        if (m_visible.count(row))
            continue;
        const auto source = dataSource();
        if (!source)
            break;
        auto cell = source->tableViewCellForRowAtIndexPath(table, {0, row});
        // A cell that arrives just as a reload is asked for is queued, not shown, since the reload
        // replaces every visible cell.
        if (m_reloadRequested) {
            if (cell)
                enqueue(cell);
            break;
        }
        if (!cell) {
            Log::write("The table's data source gave no cell for row " + std::to_string(row));
            continue;
        }
        // Follows m_selected, so a reused cell does not carry over the selected look of its
        // previous row.
        cell->setSelected(m_selected && m_selected->row == row);
        m_visible[row] = cell;
        if (cell->superview() == table)
            continue;
        // Cells go below the footer in stacking order, so the footer is not covered by them.
        if (m_footerView && m_footerView->superview() == table)
            insertSubviewBelow(cell, m_footerView);
        else
            addSubview(cell);
    }
    layoutVisibleCells();
    m_building = false;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    if (!cell)
        return;
    // The cell is removed from its superview only when that superview is this table, so a cell
    // already moved elsewhere stays where it is.
    if (cell->superview().get() == this)
        cell->removeFromSuperview();
    cell->setSelected(false);
    // A cell without a reuse identifier is not queued.
    if (cell->reuseIdentifier().empty())
        return;
    auto& queue = m_reuseQueues[cell->reuseIdentifier()];
    // Each queue holds at most 64 cells and no cell twice, so enqueuing the same cell again
    // changes nothing.
    if (queue.size() < kMaximumQueuedCells && std::find(queue.begin(), queue.end(), cell) == queue.end())
        queue.push_back(cell);
}

void TableView::layoutVisibleCells() {
    const double width = bounds().width();
    double y = 0.0;
    auto next = m_visible.begin();
    // m_visible is ordered by row, so a single walk places each visible cell at the sum of the
    // heights above it; with heights 44 and 60, row 2 goes at y 104. The walk stops once every
    // visible cell is placed.
    for (long row = 0; row < long(m_rows.size()) && next != m_visible.end(); ++row) {
        const double height = m_rows[size_t(row)].height;
        if (next->first == row) {
            next->second->setFrame({0.0, y, width, height});
            ++next;
        }
        y += height;
    }
    if (m_footerView) {
        const Rect f = m_footerView->frame();
        // The footer sits right after the last row, keeps its own height and takes the table's
        // width.
        m_footerView->setFrame({0.0, rowsHeight(), width, f.height()});
    }
}

double TableView::rowTop(long row) const {
    // Sums the heights of the rows above; rows past the end add nothing, so the top of the row
    // count is the total height.
    double y = 0.0;
    for (long i = 0; i < row && i < long(m_rows.size()); ++i)
        y += m_rows[size_t(i)].height;
    return y;
}

double TableView::rowsHeight() const {
    return rowTop(long(m_rows.size()));
}

long TableView::numberOfRowsInSection(long section) const {
    return section == 0 ? long(m_rows.size()) : 0;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (const auto& [row, cell] : m_visible)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> rows;
    for (const auto& [row, cell] : m_visible)
        rows.push_back({0, row});
    return rows;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
    if (indexPath.section != 0)
        return nullptr;
    auto it = m_visible.find(indexPath.row);
    return it == m_visible.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (const auto& [row, visible] : m_visible)
        if (visible.get() == &cell)
            return IndexPath{0, row};
    return std::nullopt;
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const {
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= long(m_rows.size()))
        return {};
    return {0.0, rowTop(indexPath.row), bounds().width(), m_rows[size_t(indexPath.row)].height};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) const {
    // Points left of, right of or above the content hit no row; otherwise the rows are scanned by
    // their summed heights.
    if (point.x < 0.0 || point.x >= bounds().width() || point.y < 0.0)
        return std::nullopt;
    double y = 0.0;
    for (long row = 0; row < long(m_rows.size()); ++row) {
        const double height = m_rows[size_t(row)].height;
        if (point.y >= y && point.y < y + height)
            return IndexPath{0, row};
        y += height;
    }
    return std::nullopt;
}

Size TableView::contentSize() const {
    return {bounds().width(), rowsHeight() + (m_footerView ? m_footerView->frame().height() : 0.0)};
}

Point TableView::clampedOffset(Point offset) const {
    // With content 1000 high in a view 480 high, the offset may range from 0 to 520; shorter
    // content allows only 0. A non-finite offset goes to 0, and x is always 0 because the table
    // scrolls only vertically.
    const double maximum = std::max(0.0, contentSize().height - bounds().height());
    const double y = std::isfinite(offset.y) ? std::clamp(offset.y, 0.0, maximum) : 0.0;
    return {0.0, y};
}

void TableView::setContentOffset(Point offset, bool animated) {
    (void)animated; // the rows in view change at once either way
    const Rect b = bounds();
    setBounds({clampedOffset(offset), b.size});
    // Tiles only once rows are loaded and not during a build, so scrolling from a callback inside
    // tile does not reenter it.
    if (m_loaded && !m_building)
        tile();
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position,
                                       bool animated) {
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= long(m_rows.size()))
        return;
    Row& r = m_rows[size_t(indexPath.row)];
    // The exact height is taken first, so the target rect is the real one.
    if (!r.exact)
        r = {exactHeight(indexPath.row), true};
    const Rect row = rectForRowAtIndexPath(indexPath);
    const Rect b = bounds();
    double y = b.minY();
    switch (position) {
    case TableViewScrollPosition::None:
        // None scrolls the least, and only when the row sticks out, aligning it to the edge it
        // crosses: with bounds 0 to 480, a row from 500 to 544 gives y = 544 - 480 = 64.
        if (row.minY() < b.minY())
            y = row.minY();
        else if (row.maxY() > b.maxY())
            y = row.maxY() - b.height();
        break;
    case TableViewScrollPosition::Top:
        y = row.minY();
        break;
    case TableViewScrollPosition::Middle:
        y = row.midY() - b.height() / 2.0;
        break;
    case TableViewScrollPosition::Bottom:
        y = row.maxY() - b.height();
        break;
    }
    // setContentOffset clamps, so Middle or Bottom on the first row ends at offset 0.
    setContentOffset({0.0, y}, animated);
}

void TableView::setTableFooterView(const std::shared_ptr<View>& view) {
    if (m_footerView == view)
        return;
    if (m_footerView && m_footerView->superview().get() == this)
        m_footerView->removeFromSuperview();
    m_footerView = view;
    if (m_footerView)
        addSubview(m_footerView);
    layoutVisibleCells();
}

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                     TableViewScrollPosition position) {
    // The old selection's cell is deselected first, so an invalid index path leaves nothing
    // selected.
    if (m_selected)
        if (auto cell = cellForRowAtIndexPath(*m_selected))
            cell->setSelected(false, animated);
    m_selected.reset();
    if (!indexPath || indexPath->section != 0 || indexPath->row < 0 || indexPath->row >= long(m_rows.size()))
        return;
    m_selected = indexPath;
    // m_selected is already set, so any cell that tile makes for this row during the scroll is
    // shown selected from the start.
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(*indexPath, position, animated);
    if (auto cell = cellForRowAtIndexPath(*indexPath))
        cell->setSelected(true, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
    // Does nothing unless indexPath is the selected row.
    if (m_selected != indexPath)
        return;
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, animated);
    m_selected.reset();
}

bool TableView::tapRowAtIndexPath(const IndexPath& indexPath) {
    auto table = std::static_pointer_cast<TableView>(weak_from_this().lock());
    // Only a row with a visible cell can be tapped; the row is selected without scrolling, and the
    // delegate hears of it afterwards.
    if (!table || !m_allowsSelection || !cellForRowAtIndexPath(indexPath))
        return false;
    selectRowAtIndexPath(indexPath, false, TableViewScrollPosition::None);
    if (auto delegate = this->delegate())
        delegate->tableViewDidSelectRowAtIndexPath(table, indexPath);
    return true;
}

bool TableView::canBuildCells() const {
    return isInVisibleWindow();
}

void TableView::waitForScreen() {
    // Stays in need of layout without asking for one: the layout that follows its coming into a
    // visible window builds the cells.
    markNeedsLayout();
}

void TableView::layoutSubviews() {
    // A layout triggered by adding or framing cells during a build is ignored.
    if (m_building)
        return;
    if (!canBuildCells()) {
        waitForScreen();
        return;
    }
    // The first layout in a visible window loads the rows and cells; later layouts only retile for
    // the current bounds.
    if (!m_loaded)
        reloadData();
    else
        tile();
}

void TableView::handleTap() {
    auto self = std::static_pointer_cast<TableView>(shared_from_this());
    // The row is looked up again at the tap location, and a point outside the rows does nothing.
    if (auto indexPath = indexPathForRowAtPoint(m_tapRecognizer->locationInView(self)))
        tapRowAtIndexPath(*indexPath);
}

} // namespace platform
