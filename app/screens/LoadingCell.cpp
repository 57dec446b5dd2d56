/*
 * Builds the loading row: the screen's load runs first, then the cell is dequeued and its
 * indicator is started.
 */
#include "app/screens/LoadingCell.h"

#include "platform/ui/ActivityIndicatorView.h"

std::shared_ptr<platform::TableViewCell>
LoadingCell::loadingRow(const std::shared_ptr<platform::TableView>& tableView,
                        const std::function<void()>& loadItems) {
    // The load runs even when the table then yields no cell.
    if (loadItems)
        loadItems();
    auto cell = tableView ? tableView->dequeueReusableCellWithIdentifier(kIdentifier) : nullptr;
    if (!cell)
        return nullptr;
    if (auto indicator = std::dynamic_pointer_cast<platform::ActivityIndicatorView>(
            cell->contentView()->viewWithTag(kActivityIndicatorTag)))
        indicator->startAnimating();
    return cell;
}
