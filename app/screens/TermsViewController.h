#pragma once

#include "app/screens/BaseViewController.h"
#include "platform/ui/WebView.h"

#include <memory>

class TermsViewController;

// Told when the user agrees to the terms.
class TermsViewControllerDelegate {
public:
    virtual ~TermsViewControllerDelegate() = default;
    virtual void termsViewControllerDidAgree(const std::shared_ptr<TermsViewController>& terms) = 0;
};

// The terms of service: the app's page "tos" and an agree control, the only way out. Tapped links
// open outside the app, so the terms page stays.
class TermsViewController : public BaseViewController, public platform::WebViewDelegate {
public:
    void viewDidLoad() override;
    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::WebView>& webView,
                                           const platform::URLRequest& request,
                                           platform::WebViewNavigationType navigationType) override;
    void agreePressed(const platform::Sender& sender);

    std::shared_ptr<TermsViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<TermsViewControllerDelegate>& delegate) { m_delegate = delegate; }

    std::weak_ptr<platform::WebView> tosWebView;

    static constexpr const char* kTermsPageName = "tos";
    static constexpr const char* kPageType = "html";

private:
    std::weak_ptr<TermsViewControllerDelegate> m_delegate;
};
