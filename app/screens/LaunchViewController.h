#pragma once

#include "app/screens/BaseViewController.h"
#include "app/screens/TermsViewController.h"
#include "platform/ui/ImageView.h"

#include <memory>
#include <string>

// The standard defaults key, and the text it holds once the user agreed to the terms.
inline constexpr const char* kTermsAcceptedKey = "TermsAccepted";

// The app's first screen: the launch image for the device's screen. When the terms were accepted
// on an earlier start it waits 3 seconds off the main thread and then asks for the real root
// screen; otherwise it presents the terms once and asks for the root screen as soon as the user
// agrees.
class LaunchViewController : public BaseViewController, public TermsViewControllerDelegate {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void prepareForSegue(const std::shared_ptr<platform::StoryboardSegue>& segue,
                         const platform::Sender& sender) override;
    void termsViewControllerDidAgree(const std::shared_ptr<TermsViewController>& terms) override;

    bool showed() const { return m_showed; }
    void setShowed(bool showed) { m_showed = showed; }

    std::weak_ptr<platform::ImageView> launchImageView;

    // The launch image's name for the current device and main screen.
    static std::string launchImageName();

    static constexpr const char* kTermsSegueIdentifier = "TermsSegue";
    static constexpr double kLaunchWaitSeconds = 3.0;

private:
    bool m_showed = false;
};
