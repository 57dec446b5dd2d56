/*
 * Swaps a button's title and image for a spinning indicator while a loading flag is set; the flag
 * never disables the button. setLoading records the flag, makes the indicator if needed, starts or
 * stops it, hides or shows subviews and asks for layout. layoutSubviews runs the base layout,
 * centres the indicator and then applies the same hiding again.
 */
#include "platform/kit/LoadingButton.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform {

namespace {

constexpr double kIndicatorSize = 20.0;

} // namespace

LoadingButton::LoadingButton() = default;

LoadingButton::LoadingButton(const Rect& frame) : Button(frame) {}

LoadingButton::~LoadingButton() = default;

std::string LoadingButton::debugDescription() const {
    // While loading, the description is only the word, not the base's.
    return m_loading ? "loading" : Button::debugDescription();
}

std::shared_ptr<ActivityIndicatorView> LoadingButton::activityIndicator() {
    if (!m_indicator) {
        m_indicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::White);
        // The indicator takes no interaction, so touches over it go to the button itself.
        m_indicator->setUserInteractionEnabled(false);
        addSubview(m_indicator);
        // Layout is requested so that layoutSubviews gives the new indicator its centred frame.
        setNeedsLayout();
    }
    return m_indicator;
}

void LoadingButton::setLoading(bool loading) {
    m_loading = loading;
    auto indicator = activityIndicator();
    if (loading)
        indicator->startAnimating();
    else
        indicator->stopAnimating();
    applyLoadingLook();
    setNeedsLayout();
}

void LoadingButton::applyLoadingLook() {
    // Checking the built-in views through the base keeps them from being made only to be hidden.
    for (const auto& sub : subviews()) {
        // The indicator shows exactly while loading, and label and image subviews are hidden only
        // then; any other subview keeps its hidden state.
        if (sub == m_indicator)
            sub->setHidden(!m_loading);
        else if (std::dynamic_pointer_cast<Label>(sub) || std::dynamic_pointer_cast<ImageView>(sub))
            sub->setHidden(m_loading);
    }
}

void LoadingButton::layoutSubviews() {
    Button::layoutSubviews();
    if (m_indicator) {
        const Rect b = bounds();
        // A 20-point square centred on the bounds; bounds of 100 by 44 give an origin of (40, 12).
        m_indicator->setFrame({b.midX() - kIndicatorSize / 2.0, b.midY() - kIndicatorSize / 2.0,
                               kIndicatorSize, kIndicatorSize});
    }
    applyLoadingLook();
}

} // namespace platform
