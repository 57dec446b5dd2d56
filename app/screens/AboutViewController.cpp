/*
 * Shows a bundled html page in the connected web view when the view loads. On a tablet it adds a
 * Cancel button that dismisses the page. Clicked links are handed to the application to open and
 * refused inside the view.
 */
#include "app/screens/AboutViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"

void AboutViewController::viewDidLoad() {
    PageViewController::viewDidLoad();
    showMenuButton();
    setTitle(platform::Bundle::mainBundle().localizedString(kTitle));
    auto webView = aboutWebView.lock();
    const auto path = platform::Bundle::mainBundle().pathForResource(kAboutPageName, kPageType);
    // A missing resource leaves no URL, and then only a log line is written.
    const auto url = path ? platform::WebView::fileURLWithPath(*path) : std::nullopt;
    // Without its page the about page stays blank.
    if (webView && url)
        webView->loadRequest(platform::URLRequest(*url));
    else
        platform::Log::write("The about page is missing from the resources");
    if (platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad) {
        // The Cancel item needs the screen as a shared pointer of its own type to bind close.
        auto self = std::static_pointer_cast<AboutViewController>(shared_from_this());
        navigationItem()->setLeftBarButtonItem(platform::BarButtonItem::withBarButtonSystemItem(
            platform::BarButtonSystemItem::Cancel, self, &AboutViewController::close));
    }
}

void AboutViewController::close(const platform::Sender&) {
    dismissViewControllerAnimated(true);
}

bool AboutViewController::webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::WebView>&,
                                                            const platform::URLRequest& request,
                                                            platform::WebViewNavigationType navigationType) {
    // Other navigation, such as the initial file load, goes ahead; a clicked link is opened by the
    // application, and false keeps the view on its page.
    if (navigationType != platform::WebViewNavigationType::LinkClicked)
        return true;
    platform::Application::sharedApplication().openURL(request.url().absoluteString());
    return false;
}
