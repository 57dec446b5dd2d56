/*
 * Builds a white bubble with rounded corners: a bold, centred title label above a smaller grey
 * subtitle label, both added as subviews in the constructor. setTexts updates the labels and hides
 * the subtitle when it is empty. sizeThatFits and layoutSubviews use the same padding and fixed
 * row heights, so the measured size matches the frames the labels get.
 */
#include "platform/ui/CalloutView.h"

#include "platform/ui/Label.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double kPadding = 8.0;
constexpr double kTitleHeight = 20.0;
constexpr double kSubtitleHeight = 16.0;

} // namespace

CalloutView::CalloutView()
    : View(Rect(0.0, 0.0, 0.0, 0.0)), m_titleLabel(std::make_shared<Label>()),
      m_subtitleLabel(std::make_shared<Label>()) {
    setBackgroundColor(Color::whiteColor());
    setOpaque(false);
    layer().setCornerRadius(6.0);
    m_titleLabel->setFont(Font::boldSystemFontOfSize(15.0));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_subtitleLabel->setFont(Font::systemFontOfSize(12.0));
    m_subtitleLabel->setTextColor(Color::grayColor());
    m_subtitleLabel->setTextAlignment(TextAlignment::Center);
    addSubview(m_titleLabel);
    addSubview(m_subtitleLabel);
}

CalloutView::~CalloutView() = default;

std::string CalloutView::debugDescription() const {
    std::string text = m_titleLabel->text();
    if (!m_subtitleLabel->isHidden())
        text += " | " + m_subtitleLabel->text();
    return text;
}

void CalloutView::setTexts(const std::string& title, const std::optional<std::string>& subtitle) {
    const bool hideSubtitle = !subtitle || subtitle->empty();
    // Returns early when nothing visible would change, so repeating the same texts triggers no
    // layout.
    if (title == m_titleLabel->text() && subtitle.value_or(std::string()) == m_subtitleLabel->text() &&
        hideSubtitle == m_subtitleLabel->isHidden())
        return;
    m_titleLabel->setText(title);
    m_subtitleLabel->setText(subtitle.value_or(std::string()));
    m_subtitleLabel->setHidden(hideSubtitle);
    setNeedsLayout();
}

Size CalloutView::sizeThatFits(Size size) const {
    const double limit = std::max(0.0, size.width - 2.0 * kPadding);
    double width = m_titleLabel->sizeThatFits({limit, 0.0}).width;
    double height = kTitleHeight;
    if (!m_subtitleLabel->isHidden()) {
        width = std::max(width, m_subtitleLabel->sizeThatFits({limit, 0.0}).width);
        height += kSubtitleHeight;
    }
    // Example: a proposed width of 200 gives a limit of 184. A title 250 wide is cut to 184, so
    // the result is 200×36, or 200×52 with a subtitle.
    return {std::min(width, limit) + 2.0 * kPadding, height + 2.0 * kPadding};
}

void CalloutView::layoutSubviews() {
    const Rect b = bounds();
    const double width = std::max(0.0, b.width() - 2.0 * kPadding);
    m_titleLabel->setFrame({kPadding, kPadding, width, kTitleHeight});
    // The subtitle frame is set even while the label is hidden, so showing it later needs only a
    // layout pass.
    m_subtitleLabel->setFrame({kPadding, kPadding + kTitleHeight, width, kSubtitleHeight});
}

} // namespace platform
