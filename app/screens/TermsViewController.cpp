/*
 * Loads the app's bundled terms page into the web view the storyboard connected. Tapped links go
 * to the system instead of the web view. The agree control is passed on to the delegate, which is
 * held weakly, with this controller as its argument.
 */
#include "app/screens/TermsViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"

void TermsViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    auto webView = tosWebView.lock();
    // Three things can fail here: the web view outlet may have expired, the resource may be
    // absent, or no file URL may come from its path. All three log the same line and leave the
    // page blank.
    const auto path = platform::Bundle::mainBundle().pathForResource(kTermsPageName, kPageType);
    const auto url = path ? platform::WebView::fileURLWithPath(*path) : std::nullopt;
    if (!webView || !url) {
        platform::Log::write("The terms page is missing from the resources");
        return;
    }
    webView->loadRequest(platform::URLRequest(*url));
}

bool TermsViewController::webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::WebView>&,
                                                            const platform::URLRequest& request,
                                                            platform::WebViewNavigationType navigationType) {
    // The page's own load and every navigation that is not a tapped link go ahead as usual.
    if (navigationType != platform::WebViewNavigationType::LinkClicked)
        return true;
    // A link that nothing can open is dropped; the page stays either way.
    platform::Application::sharedApplication().openURL(request.url().absoluteString());
    return false;
}

void TermsViewController::agreePressed(const platform::Sender&) {
    if (auto delegate = m_delegate.lock())
        delegate->termsViewControllerDidAgree(
            std::static_pointer_cast<TermsViewController>(shared_from_this()));
}
