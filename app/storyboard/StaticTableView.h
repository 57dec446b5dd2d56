#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/TargetAction.h"

#include <memory>
#include <string>
#include <vector>

// A table whose rows a scene lays down once, as static cells: each row a text and the action that
// a tap on it sends (with the cell as sender). It is its own data source and delegate.
class StaticTableView : public platform::TableView,
                        public platform::TableViewDataSource,
                        public platform::TableViewDelegate {
public:
    struct Row {
        std::string title;
        platform::TargetAction action;
    };

    static std::shared_ptr<StaticTableView> make(const platform::Rect& frame, std::vector<Row> rows);

    std::string className() const override { return "StaticTableView"; }

    const std::vector<Row>& rows() const { return m_rows; }
    void setTextColor(const platform::Color& color) { m_textColor = color; }

    long tableViewNumberOfRowsInSection(const std::shared_ptr<platform::TableView>& tableView,
                                        long section) override;
    std::shared_ptr<platform::TableViewCell>
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::TableView>& tableView,
                                   const platform::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::TableView>& tableView,
                                          const platform::IndexPath& indexPath) override;

    static constexpr const char* kCellIdentifier = "StaticCell";

    explicit StaticTableView(const platform::Rect& frame);

private:
    std::vector<Row> m_rows;
    platform::Color m_textColor = platform::Color::blackColor();
};
