#pragma once

#include "app/screens/PageViewController.h"
#include "platform/ui/WebView.h"

#include <memory>

// The app's own page "about" in a web view. Tapped links open outside the app, so the page stays.
class AboutViewController : public PageViewController, public platform::WebViewDelegate {
public:
    void viewDidLoad() override;
    // The tablet's Cancel: dismisses the page.
    void close(const platform::Sender& sender);
    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::WebView>& webView,
                                           const platform::URLRequest& request,
                                           platform::WebViewNavigationType navigationType) override;

    std::weak_ptr<platform::WebView> aboutWebView;

    static constexpr const char* kTitle = "About";
    static constexpr const char* kAboutPageName = "about";
    static constexpr const char* kPageType = "html";
};
