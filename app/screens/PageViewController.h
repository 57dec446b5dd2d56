#pragma once

#include "app/screens/BaseViewController.h"

// Screens that stand in a navigation controller inside the main container. On phones they give
// the container its tap and drag gestures and can show the menu button; on every device they can
// show a back button.
class PageViewController : public BaseViewController {
public:
    void viewDidLoad() override;

    // Phones only: the menu button at the left of the bar.
    void showMenuButton();
    void showMenu(const platform::Sender& sender);
    // Every device: a back button at the left of the bar, in place of the navigation controller's.
    void showBackButton();
    void goBack(const platform::Sender& sender);

    // A drag that opens or closes the menu may begin only this far from the front's left edge.
    static constexpr double kDraggableBorderWidth = 120.0;
};
