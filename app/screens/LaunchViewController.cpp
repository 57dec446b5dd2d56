/*
 * Picks the launch image from the device idiom, scale and screen size, and shows it on load. On
 * each appearance it either schedules the move to the main or login screen, or presents the terms
 * through a segue. The terms report the agreement through termsViewControllerDidAgree, which
 * stores the acceptance in the standard defaults before asking the app delegate for the root
 * screen. m_showed keeps the terms from being presented a second time while they are up.
 */
#include "app/screens/LaunchViewController.h"

#include "app/AppDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/StoryboardSegue.h"

#include <algorithm>

namespace {

constexpr const char* kPadRetinaImage = "2048x1536.png";
constexpr const char* kPadImage = "1024x768.png";
constexpr const char* kPhone35Image = "640x960.png";
constexpr const char* kPhone40Image = "640x1136.png";
constexpr const char* kPhone47Image = "750x1334.png";
constexpr const char* kLargestImage = "1242x2208.png";

bool termsAccepted() {
    // Accepted only when the stored string equals the key itself; a missing value or any other
    // text counts as not accepted.
    return platform::UserDefaults::standardUserDefaults()->stringForKey(kTermsAcceptedKey) ==
           std::string(kTermsAcceptedKey);
}

} // namespace

std::string LaunchViewController::launchImageName() {
    const auto& device = platform::Device::current();
    const auto idiom = device.userInterfaceIdiom();
    // On a tablet only the scale matters: 2.0 or more gives the retina image.
    if (idiom == platform::UserInterfaceIdiom::Pad)
        return device.screenScale() >= 2.0 ? kPadRetinaImage : kPadImage;
    // A device that cannot tell its idiom counts as a phone.
    if (idiom == platform::UserInterfaceIdiom::Phone || idiom == platform::UserInterfaceIdiom::Unspecified) {
        // Taking the longer side ignores orientation, e.g. a 320x568 screen gives 568 and the
        // 4-inch image.
        const double longerSide = std::max(device.screenWidth(), device.screenHeight());
        if (longerSide < 568.0)
            return kPhone35Image;
        if (longerSide == 568.0)
            return kPhone40Image;
        // Any other phone size, e.g. 736, falls through to the largest image, as does any other
        // idiom.
        if (longerSide == 667.0)
            return kPhone47Image;
    }
    return kLargestImage;
}

void LaunchViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    const auto name = launchImageName();
    m_showed = false;
    if (auto imageView = launchImageView.lock())
        imageView->setImage(platform::Image::imageNamed(name));
}

void LaunchViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    if (termsAccepted()) {
        // The wait counts from now; the launch image stays on show meanwhile.
        const double wakeAt = platform::Clock::current().now() + kLaunchWaitSeconds;
        // The strong reference keeps the screen alive until the delayed call has run.
        auto self = std::static_pointer_cast<LaunchViewController>(shared_from_this());
        // The sleep runs on the background thread, so the main thread keeps drawing the launch
        // image.
        runInBackground([self, wakeAt]() mutable {
            platform::Clock::current().sleepUntil(wakeAt);
            auto& screen = *self;
            // The main thread gets the only reference, so the screen is released there.
            screen.runOnMainThread([self = std::move(self)] {
                if (auto delegate = self->appDelegate())
                    delegate->showMainOrLogin();
            });
        });
        return;
    }
    // The flag is set before the segue, so a later appearance while it is set presents nothing;
    // the agreement's completion clears it.
    if (!m_showed) {
        m_showed = true;
        performSegueWithIdentifier(kTermsSegueIdentifier, shared_from_this());
    }
}

void LaunchViewController::prepareForSegue(const std::shared_ptr<platform::StoryboardSegue>& segue,
                                           const platform::Sender&) {
    auto terms = segue->destination<TermsViewController>();
    if (!terms)
        return;
    // On a tablet the terms show as a form sheet instead of full screen.
    if (platform::Device::current().isPad())
        terms->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    // Becoming the delegate is how the agreement reaches termsViewControllerDidAgree.
    terms->setDelegate(std::static_pointer_cast<LaunchViewController>(shared_from_this()));
}

void LaunchViewController::termsViewControllerDidAgree(const std::shared_ptr<TermsViewController>&) {
    auto self = std::static_pointer_cast<LaunchViewController>(shared_from_this());
    // The value is stored and the root screen requested only after the terms have gone.
    dismissViewControllerAnimated(true, [self] {
        auto defaults = platform::UserDefaults::standardUserDefaults();
        // Storing the key as its own value is exactly what termsAccepted compares against;
        // synchronize writes it at once.
        defaults->setObject(std::string(kTermsAcceptedKey), kTermsAcceptedKey);
        defaults->synchronize();
        if (auto delegate = self->appDelegate())
            delegate->showMainOrLogin();
        self->m_showed = false;
    });
}
