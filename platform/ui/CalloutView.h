#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class Label;

// The bubble a map shows above the selected marker: the annotation's title and, below it, its
// subtitle when it has one.
class CalloutView : public View {
public:
    // The pointer below the box reaches this far down, to the top of the marker.
    static constexpr double kPointerHeight = 8.0;

    CalloutView();
    ~CalloutView() override;

    std::string className() const override { return "CalloutView"; }
    std::string debugDescription() const override;

    const std::shared_ptr<Label>& titleLabel() const { return m_titleLabel; }
    // Hidden when the annotation has no subtitle.
    const std::shared_ptr<Label>& subtitleLabel() const { return m_subtitleLabel; }
    void setTexts(const std::string& title, const std::optional<std::string>& subtitle);

    // As wide as the longer text (within the size's width), one or two lines high.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Label> m_subtitleLabel;
};

} // namespace platform
