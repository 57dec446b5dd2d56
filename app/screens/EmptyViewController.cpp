/*
 * Shows the launch image that LaunchViewController picks for this device once the view loads.
 */
#include "app/screens/EmptyViewController.h"

#include "app/screens/LaunchViewController.h"
#include "platform/ui/Image.h"

void EmptyViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (auto imageView = launchImageView.lock())
        imageView->setImage(platform::Image::imageNamed(LaunchViewController::launchImageName()));
}
