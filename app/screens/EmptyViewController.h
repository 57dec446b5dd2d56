#pragma once

#include "app/screens/BaseViewController.h"
#include "platform/ui/ImageView.h"

#include <memory>

// The placeholder in the main container's front on tablets until a vehicle is chosen: the launch
// image for the device's screen.
class EmptyViewController : public BaseViewController {
public:
    void viewDidLoad() override;

    std::weak_ptr<platform::ImageView> launchImageView;
};
