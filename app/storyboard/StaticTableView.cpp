/*
 * Implements the static-row table. make stores the rows, registers the single cell identifier and
 * makes the table its own data source and delegate. The row count and each cell's text come
 * straight from the stored rows, and a tap deselects the row and sends that row's target-action
 * with the tapped cell as sender.
 */
#include "app/storyboard/StaticTableView.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

StaticTableView::StaticTableView(const platform::Rect& frame) : TableView(frame) {}

std::shared_ptr<StaticTableView> StaticTableView::make(const platform::Rect& frame, std::vector<Row> rows) {
    auto table = std::make_shared<StaticTableView>(frame);
    table->m_rows = std::move(rows);
    table->registerCellClass(kCellIdentifier);
    // Held weakly by the table itself, so no cycle.
    table->setDataSource(table);
    table->setDelegate(table);
    return table;
}

// The section is ignored, so the count is always the number of stored rows.
long StaticTableView::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::TableView>&, long) {
    return long(m_rows.size());
}

std::shared_ptr<platform::TableViewCell>
StaticTableView::tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::TableView>& tableView,
                                                const platform::IndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        return nullptr;
    cell->setBackgroundColor(platform::Color::clearColor());
    // A row index outside the stored rows still gets the dequeued clear cell, only without text.
    if (indexPath.row >= 0 && size_t(indexPath.row) < m_rows.size()) {
        cell->textLabel()->setText(m_rows[size_t(indexPath.row)].title);
        cell->textLabel()->setTextColor(m_textColor);
    }
    return cell;
}

void StaticTableView::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::TableView>& tableView,
                                                       const platform::IndexPath& indexPath) {
    // Deselection comes first and also runs for an out-of-range row, so a tap never leaves a row
    // highlighted.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || size_t(indexPath.row) >= m_rows.size())
        return;
    // A copy: the action may replace the screen that holds this table.
    const auto action = m_rows[size_t(indexPath.row)].action;
    action.invoke(tableView->cellForRowAtIndexPath(indexPath));
}
