#pragma once

#include "platform/ui/Button.h"

#include <memory>

namespace platform {

class ActivityIndicatorView;

// A button that shows a turning activity indicator in place of its title and image while its
// loading flag is set. The flag does not disable the button: taps still arrive, and the screen
// decides what to do with them.
class LoadingButton : public Button {
public:
    LoadingButton();
    explicit LoadingButton(const Rect& frame);
    ~LoadingButton() override;

    std::string className() const override { return "LoadingButton"; }
    std::string debugDescription() const override;

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    // Made on first use.
    std::shared_ptr<ActivityIndicatorView> activityIndicator();

    void layoutSubviews() override;

private:
    void applyLoadingLook();

    bool m_loading = false;
    std::shared_ptr<ActivityIndicatorView> m_indicator;
};

} // namespace platform
