#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TargetAction.h"
#include "platform/ui/View.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TableView;
class TapGestureRecognizer;

// Answers a table's questions about its rows (one section).
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual long tableViewNumberOfRowsInSection(const std::shared_ptr<TableView>& tableView,
                                                long section) = 0;
    // The cell of a row coming into view, usually from dequeueReusableCellWithIdentifier.
    virtual std::shared_ptr<TableViewCell>
    tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
                                   const IndexPath& indexPath) = 0;
};

// Told about the rows' heights and the user's choice of a row. Nothing from a height means the
// delegate does not say: the table's row height serves, and without estimates every row's height
// is asked at each reload.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual std::optional<double>
    tableViewHeightForRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
                                     const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    // With an estimate the exact height of a row is asked only when the row comes into view.
    virtual std::optional<double>
    tableViewEstimatedHeightForRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
                                              const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    // After the row was recorded as the selected one.
    virtual void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
                                                  const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
};

enum class TableViewScrollPosition { None, Top, Middle, Bottom };

// A scrolling list of rows in one section. The viewport is the table's frame, the scroll offset
// its bounds' origin. Cells are built only for the rows in view and only while the table is in a
// visible window: at the first layout, at each reloadData, and as rows scroll into view; cells of
// rows that leave the view go back to the reuse queue of their identifier. A table out of the
// window (its screen covered or gone) counts its rows at reloadData but builds no cells until the
// first layout after it is back on screen. The data source and delegate are held weakly. Building a cell
// may start work that reloads the table: a reload asked for while cells are being built ends that
// pass and runs right after it. Main thread only.
class TableView : public View {
public:
    TableView();
    explicit TableView(const Rect& frame);
    ~TableView() override;

    std::string className() const override { return "TableView"; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource) { m_dataSource = dataSource; }
    std::shared_ptr<TableViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<TableViewDelegate>& delegate) { m_delegate = delegate; }

    // The height of rows whose delegate gives none.
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height; }

    // Prototypes: the cells that dequeuing an identifier gives, made by the factory when the queue
    // of that identifier is empty. The table sets the cell's reuse identifier.
    using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;
    void registerCellPrototype(const std::string& identifier, CellFactory factory);
    template <class Cell = TableViewCell>
    void registerCellClass(const std::string& identifier,
                           TableViewCellStyle style = TableViewCellStyle::Default) {
        registerCellPrototype(identifier,
                              [identifier, style] { return std::make_shared<Cell>(style, identifier); });
    }
    bool hasCellPrototype(const std::string& identifier) const { return m_prototypes.count(identifier) != 0; }
    // A cell of the identifier's prototype, reused when one waits in the queue (prepared for reuse)
    // or else new; nothing and a log line for an identifier without a prototype.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    template <class Cell> std::shared_ptr<Cell> dequeueReusableCell(const std::string& identifier) {
        return std::dynamic_pointer_cast<Cell>(dequeueReusableCellWithIdentifier(identifier));
    }

    // Asks the data source anew for the rows and builds the cells of the rows in view; clears
    // the selection.
    void reloadData();
    // As of the last reload.
    long numberOfRowsInSection(long section) const;

    // The cells of the rows in view, top first, and their rows.
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // The cell of the row while the row is in view, else nothing.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    // In the table's content coordinates; empty for a row the table does not have.
    Rect rectForRowAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;

    // Scrolling: the offset stays between the top and the end of the content.
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    Size contentSize() const;
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // Shown below the last row, as wide as the table.
    const std::shared_ptr<View>& tableFooterView() const { return m_footerView; }
    void setTableFooterView(const std::shared_ptr<View>& view);

    // Selection: one row at most. Selecting from code tells the delegate nothing.
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                              TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    // What the user's tap on a row in view does: the row is recorded as selected, then the delegate
    // is told. False when the row is not in view or selection is off.
    bool tapRowAtIndexPath(const IndexPath& indexPath);

    void layoutSubviews() override;

private:
    struct Row {
        double height = 0.0;
        bool exact = false;
    };

    bool canBuildCells() const;
    void waitForScreen();
    void reloadRows();
    void tile();
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    void layoutVisibleCells();
    double rowTop(long row) const;
    double rowsHeight() const;
    double exactHeight(long row);
    Point clampedOffset(Point offset) const;
    void handleTap();

    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    double m_rowHeight = 44.0;
    std::map<std::string, CellFactory> m_prototypes;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_reuseQueues;
    bool m_loaded = false;
    std::vector<Row> m_rows;
    std::map<long, std::shared_ptr<TableViewCell>> m_visible;
    std::optional<IndexPath> m_selected;
    bool m_allowsSelection = true;
    std::shared_ptr<View> m_footerView;
    bool m_building = false;
    bool m_reloadRequested = false;
    std::shared_ptr<TapGestureRecognizer> m_tapRecognizer;
};

} // namespace platform
