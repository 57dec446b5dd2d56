/*
 * Implements editing for the one-line text field: typing, deleting and return act only while the
 * field has the focus, each change to the text marks it for redraw and sends editing-changed, and
 * gaining or losing the focus asks and then tells the delegate. The text is kept as UTF-8 bytes,
 * so counting and deleting step over whole code points.
 */
#include "platform/ui/TextField.h"

namespace platform {

std::shared_ptr<TextField> TextField::self() {
    return std::static_pointer_cast<TextField>(shared_from_this());
}

// One dot per code point, counting the bytes that are not continuation bytes: "né" is 3 bytes and
// shows 2 dots. An empty secure text shows nothing, not the placeholder.
std::string TextField::debugDescription() const {
    if (m_secure) {
        size_t glyphs = 0;
        for (unsigned char c : m_text)
            if ((c & 0xC0) != 0x80)
                ++glyphs;
        std::string dots;
        for (size_t i = 0; i < glyphs; ++i)
            dots += "\u2022";
        return dots;
    }
    return m_text.empty() ? m_placeholder : m_text;
}

bool TextField::insertText(const std::string& text) {
    if (!isFirstResponder())
        return false;
    m_text += text;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    return true;
}

bool TextField::deleteBackward() {
    if (!isFirstResponder())
        return false;
    if (m_text.empty())
        return true;
    // Steps back from the last byte over continuation bytes to the lead byte, then erases from
    // there, so a multi-byte character goes in one press.
    size_t end = m_text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(m_text[end]) & 0xC0) == 0x80)
        --end;
    m_text.erase(end);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    return true;
}

bool TextField::pressReturn() {
    if (!isFirstResponder())
        return false;
    // Holding the field here keeps it alive while the delegate and the action targets run.
    auto me = self();
    bool answer = true;
    if (auto d = delegate())
        answer = d->textFieldShouldReturn(me);
    if (answer)
        sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    return answer;
}

bool TextField::shouldBecomeFirstResponder() {
    auto d = delegate();
    return !d || d->textFieldShouldBeginEditing(self());
}

// Order: redraw, send editing-did-begin to the targets, then tell the delegate.
void TextField::didBecomeFirstResponder() {
    auto me = self();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    if (auto d = delegate())
        d->textFieldDidBeginEditing(me);
}

bool TextField::shouldResignFirstResponder() {
    auto d = delegate();
    return !d || d->textFieldShouldEndEditing(self());
}

void TextField::didResignFirstResponder() {
    auto me = self();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    if (auto d = delegate())
        d->textFieldDidEndEditing(me);
}

} // namespace platform
