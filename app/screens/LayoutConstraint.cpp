/*
 * Applies the bottom-distance rule by setting the item's height. It does nothing once the item or
 * its superview is gone.
 */
#include "app/screens/LayoutConstraint.h"

#include <algorithm>

void LayoutConstraint::apply() const {
    auto item = m_item.lock();
    auto superview = item ? item->superview() : nullptr;
    if (!superview)
        return;
    auto frame = item->frame();
    // For example, a 600 tall superview, a constant of 20 and origin y of 100 give 480; the height
    // never goes below 0.
    frame.size.height = std::max(0.0, superview->bounds().height() - m_constant - frame.origin.y);
    item->setFrame(frame);
}
