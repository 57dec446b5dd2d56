/*
 * Labels ignore touches from construction, and their preferred size comes from measuring the text
 * with the label's own font and line limit.
 */
#include "platform/ui/Label.h"

namespace platform {

Label::Label() {
    setUserInteractionEnabled(false);
}

Label::Label(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

Size Label::sizeThatFits(Size size) const {
    return m_font.sizeOfText(m_text, size.width, m_numberOfLines);
}

} // namespace platform
