#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {

class ImageView;
class Label;
class TableView;

// Where a cell's texts stand: the main text alone (Default), the detail text at the right
// (Value1), the main text as a short caption before the detail text (Value2) or the detail text
// below the main text (Subtitle).
enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };

enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };

// One row of a table. What the row shows goes into its content view, made with the cell (a cell
// class may build its subviews there in its constructor); the built-in labels and
// image view are made on first use inside it. A cell class with outlets of its own derives from
// this one; the table makes cells from its prototypes and reuses them by identifier.
class TableViewCell : public View {
public:
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                           std::string reuseIdentifier = {});
    ~TableViewCell() override;

    std::string className() const override { return "TableViewCell"; }
    std::string debugDescription() const override;

    TableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }

    // Filling the cell, made with it: a cell class may add its subviews here in its constructor.
    std::shared_ptr<View> contentView() const;
    // The main text.
    std::shared_ptr<Label> textLabel();
    // The detail text; nothing in the default style, which has none.
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected, bool animated = false);
    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { m_selectionStyle = style; }

    // Called by the table when the cell is taken from the reuse queue; cells that show state of
    // their own reset it here (call the base).
    virtual void prepareForReuse();

    void layoutSubviews() override;

private:
    friend class TableView;

    TableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailTextLabel;
    std::shared_ptr<ImageView> m_imageView;
    bool m_selected = false;
    TableViewCellSelectionStyle m_selectionStyle = TableViewCellSelectionStyle::Default;
};

} // namespace platform
