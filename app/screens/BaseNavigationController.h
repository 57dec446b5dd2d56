#pragma once

#include "platform/ui/NavigationController.h"

// The navigation controller in which the app stacks its screens: white status-bar text whatever
// screen it shows.
class BaseNavigationController : public platform::NavigationController {
public:
    platform::StatusBarStyle preferredStatusBarStyle() const override;
};
