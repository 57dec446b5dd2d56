/*
 * Every stacked screen gets white status-bar text, whichever screen is on top.
 */
#include "app/screens/BaseNavigationController.h"

platform::StatusBarStyle BaseNavigationController::preferredStatusBarStyle() const {
    return platform::StatusBarStyle::LightContent;
}
