#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>

// The loading row, the extra last row of the list screens: a spinning activity indicator. A
// screen that pages through the service asks for its next page exactly when the row is built,
// that is when it comes into view, and never before.
class LoadingCell {
public:
    LoadingCell() = delete;

    // Builds the row in the table: first the load (when the screen gives one; it sends nothing
    // while a request runs), then the cell "LoadingCell" with its indicator started. Nothing when
    // the table has no such prototype. Tables build rows only while on screen, so a covered or
    // replaced screen asks for nothing.
    static std::shared_ptr<platform::TableViewCell>
    loadingRow(const std::shared_ptr<platform::TableView>& tableView,
               const std::function<void()>& loadItems = {});

    static constexpr const char* kIdentifier = "LoadingCell";
    // The activity indicator in the cell's content view.
    static constexpr long kActivityIndicatorTag = 123;
    // Row height and estimate, in every screen.
    static constexpr double kHeight = 60.0;
};
