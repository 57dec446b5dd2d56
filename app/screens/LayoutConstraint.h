#pragma once

#include "platform/ui/View.h"

#include <memory>

// The distance between a view's bottom edge and its superview's bottom edge, in points, as a
// scene connects it: changing the constant moves that edge at the view's next layout.
class LayoutConstraint {
public:
    LayoutConstraint(const std::shared_ptr<platform::View>& item, double constant)
        : m_item(item), m_constant(constant) {}

    double constant() const { return m_constant; }
    void setConstant(double constant) { m_constant = constant; }
    std::shared_ptr<platform::View> item() const { return m_item.lock(); }

    // Gives the item the height that puts its bottom edge the constant above its superview's.
    void apply() const;

private:
    std::weak_ptr<platform::View> m_item;
    double m_constant = 0.0;
};
