/*
 * Builds a table row's view: a content view made with the cell, plus a text label, a detail label
 * and an image view that are created inside it only when first asked for. Each lazy getter adds
 * its subview and marks the cell for layout, so layoutSubviews later places whichever exist: the
 * image at the left, then the labels in the width that remains, split by the cell's style.
 * Selection is only a flag, cleared again by prepareForReuse.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace platform {

namespace {

// The gap at the left and right of the content, and between the image and the text.
constexpr double kMargin = 15.0;
constexpr double kSubtitleFontSize = 12.0;

} // namespace

// The cell starts at 320 by 44; the content view takes those bounds, and its flexible width and
// height keep it filling the cell when the table resizes the cell.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0.0, 0.0, 320.0, 44.0)), m_style(style), m_reuseIdentifier(std::move(reuseIdentifier)),
      m_contentView(std::make_shared<View>(bounds())) {
    m_contentView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_contentView->setOpaque(false);
    addSubview(m_contentView);
}

TableViewCell::~TableViewCell() = default;

// The main text, then the detail after " | " only when it is not empty: "Name | Bob", or just
// "Bob" when there is no main text.
std::string TableViewCell::debugDescription() const {
    std::string text = m_textLabel ? m_textLabel->text() : std::string();
    if (m_detailTextLabel && !m_detailTextLabel->text().empty())
        text += (text.empty() ? "" : " | ") + m_detailTextLabel->text();
    return text;
}

std::shared_ptr<View> TableViewCell::contentView() const {
    return m_contentView;
}

std::shared_ptr<Label> TableViewCell::textLabel() {
    if (!m_textLabel) {
        m_textLabel = std::make_shared<Label>();
        contentView()->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return m_textLabel;
}

// In the default style no label is created and every call returns nothing; the other styles create
// a gray label once.
std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    if (m_style == TableViewCellStyle::Default)
        return nullptr;
    if (!m_detailTextLabel) {
        m_detailTextLabel = std::make_shared<Label>();
        m_detailTextLabel->setTextColor(Color::grayColor());
        // A subtitle is a smaller line under the text.
        if (m_style == TableViewCellStyle::Subtitle)
            m_detailTextLabel->setFont(Font::systemFontOfSize(kSubtitleFontSize));
        // Right alignment keeps the detail against the right edge of its half of the row.
        if (m_style == TableViewCellStyle::Value1)
            m_detailTextLabel->setTextAlignment(TextAlignment::Right);
        contentView()->addSubview(m_detailTextLabel);
        setNeedsLayout();
    }
    return m_detailTextLabel;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
    if (!m_imageView) {
        m_imageView = std::make_shared<ImageView>();
        // Index 0 puts the image at the back of the content view's subviews, behind any labels
        // already there.
        contentView()->insertSubview(m_imageView, 0);
        setNeedsLayout();
    }
    return m_imageView;
}

void TableViewCell::setSelected(bool selected, bool animated) {
    (void)animated;
    m_selected = selected;
}

// Only the selection is reset; texts and image stay as they were, so the data source must set them
// again.
void TableViewCell::prepareForReuse() {
    m_selected = false;
}

// Example: content 320 by 44 with a 30 by 30 image gives the image {15, 7, 30, 30}, left = 45 + 15
// = 60 and a text width of 320 - 60 - 15 = 245. The image is capped to the content's size and
// centered vertically.
void TableViewCell::layoutSubviews() {
    const Rect b = contentView()->bounds();
    double left = kMargin;
    if (m_imageView && m_imageView->image()) {
        const Size size = m_imageView->image()->size();
        const double height = std::min(size.height, b.height());
        m_imageView->setFrame(
            {kMargin, (b.height() - height) / 2.0, std::min(size.width, b.width()), height});
        left = m_imageView->frame().maxX() + kMargin;
    }
    // Clamped at zero so a narrow cell or a wide image never gives a label a negative width.
    const double width = std::max(0.0, b.width() - left - kMargin);
    const bool detail = m_detailTextLabel != nullptr;
    switch (m_style) {
    case TableViewCellStyle::Default:
        if (m_textLabel)
            m_textLabel->setFrame({left, 0.0, width, b.height()});
        break;
    // Halves when there is a detail label: with width 245 the text gets 122.5 at 60 and the detail
    // 122.5 at 182.5; without one the text takes all 245.
    case TableViewCellStyle::Value1:
        if (m_textLabel)
            m_textLabel->setFrame({left, 0.0, detail ? width / 2.0 : width, b.height()});
        if (detail)
            m_detailTextLabel->setFrame({left + width / 2.0, 0.0, width / 2.0, b.height()});
        break;
    // A third for the caption and two thirds for the detail; the text keeps its third even when
    // there is no detail label.
    case TableViewCellStyle::Value2:
        if (m_textLabel)
            m_textLabel->setFrame({left, 0.0, width / 3.0, b.height()});
        if (detail)
            m_detailTextLabel->setFrame({left + width / 3.0, 0.0, width * 2.0 / 3.0, b.height()});
        break;
    case TableViewCellStyle::Subtitle: {
        // The two lines at their own heights, together in the middle of the row, so that neither
        // touches the row's edges.
        if (!detail) {
            if (m_textLabel)
                m_textLabel->setFrame({left, 0.0, width, b.height()});
            break;
        }
        // Example: content 44 high, line heights 20 and 15 give top = (44 - 35) / 2 = 4.5, the
        // text at 4.5 and the detail at 24.5. When the lines are taller than the row, top stays 0
        // and the lines run past the bottom.
        const double textHeight = m_textLabel ? m_textLabel->font().lineHeight() : 0.0;
        const double detailHeight = m_detailTextLabel->font().lineHeight();
        const double top = std::max(0.0, (b.height() - textHeight - detailHeight) / 2.0);
        if (m_textLabel)
            m_textLabel->setFrame({left, top, width, textHeight});
        m_detailTextLabel->setFrame({left, top + textHeight, width, detailHeight});
        break;
    }
    }
}

} // namespace platform
