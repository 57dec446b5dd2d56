/*
 * Declares a text view whose setters each store the new value and mark the label for redraw, while
 * sizeThatFits measures the current text with the current font and line count. A new label shows
 * one line of 17-point system text in black, left aligned and truncated at the tail.
 */
#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

#include <string>

namespace platform {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// A text on one or more lines (line breaks in the text are kept). Takes no touches by default.
class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);

    std::string className() const override { return "Label"; }
    std::string debugDescription() const override { return m_text; }

    const std::string& text() const { return m_text; }
    // Every call asks for a redraw; setting the same text again is not detected.
    void setText(const std::string& text) {
        m_text = text;
        setNeedsDisplay();
    }
    const Font& font() const { return m_font; }
    void setFont(const Font& font) {
        m_font = font;
        setNeedsDisplay();
    }
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color) {
        m_textColor = color;
        setNeedsDisplay();
    }
    TextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(TextAlignment alignment) {
        m_textAlignment = alignment;
        setNeedsDisplay();
    }
    // 0: as many lines as the text needs.
    int numberOfLines() const { return m_numberOfLines; }
    // Stored as given and passed straight to Font::sizeOfText when the label is measured.
    void setNumberOfLines(int lines) {
        m_numberOfLines = lines;
        setNeedsDisplay();
    }
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode) {
        m_lineBreakMode = mode;
        setNeedsDisplay();
    }

    // Only the proposed width is used in measuring; the proposed height has no effect on the
    // result.
    Size sizeThatFits(Size size) const override;

private:
    std::string m_text;
    // Any label that never calls setFont measures and draws with this 17-point system font.
    Font m_font = Font::systemFontOfSize(17.0);
    Color m_textColor = Color::blackColor();
    TextAlignment m_textAlignment = TextAlignment::Left;
    // One line by default, so a long text is cut at the tail unless this is raised or set to 0.
    int m_numberOfLines = 1;
    LineBreakMode m_lineBreakMode = LineBreakMode::TruncateTail;
};

} // namespace platform
